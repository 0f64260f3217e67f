/*
 * Stands in for the system's USB services while a capture runs. Opened interfaces and driver
 * devices are wrapped so their transfers are recorded, and completion queues are wrapped to report
 * driver transfers through one shared registry. Enumeration notes devices that came or went, and
 * each path gets a capture device number that it keeps for the session.
 */
#include "usb/capture/CapturingUSBServices.h"

#include "usb/capture/CaptureWriter.h"
#include "usb/capture/CapturedDevice.h"
#include "usb/capture/CapturingCompletionQueue.h"
#include "usb/capture/CapturingDriverHandle.h"
#include "usb/capture/CapturingInterfaceHandle.h"
#include "usb/capture/DriverTransferRegistry.h"

namespace Mirlo::USB::Capture {

CCapturingUSBServices::CCapturingUSBServices(Platform::IUSBServices& system,
                                             std::shared_ptr<CCaptureWriter> writer)
    : m_system(system)
    , m_writer(std::move(writer))
    , m_driverTransfers(std::make_shared<CDriverTransferRegistry>())
{
}

Platform::InterfaceList CCapturingUSBServices::EnumerateInterfaces(std::string_view interfaceClass)
{
    Platform::InterfaceList list = m_system.EnumerateInterfaces(interfaceClass);
    // A failed enumeration leaves that class's known set untouched, so no arrival or removal is
    // noted from it.
    if (list.Failed())
        return list;
    auto known = m_present.find(interfaceClass);
    if (known == m_present.end())
        known = m_present.emplace(std::string(interfaceClass), std::set<std::string>()).first;
    // New paths arrived and missing paths were removed; on the first enumeration of a class, every
    // present path is noted as arrived.
    std::set<std::string> present(list.paths.begin(), list.paths.end());
    for (const std::string& path : present)
        if (!known->second.contains(path))
            m_writer->Note("device " + std::to_string(DeviceNumber(path)) + " arrived");
    for (const std::string& path : known->second)
        if (!present.contains(path))
            m_writer->Note("device " + std::to_string(DeviceNumber(path)) + " was removed");
    known->second = std::move(present);
    return list;
}

Platform::OpenResult CCapturingUSBServices::OpenInterface(const std::string& path)
{
    Platform::OpenResult result = m_system.OpenInterface(path);
    if (result.handle)
        result.handle = std::make_unique<CCapturingInterfaceHandle>(
            std::move(result.handle),
            std::make_shared<CCapturedDevice>(m_writer, DeviceNumber(path)));
    return result;
}

std::unique_ptr<Platform::IMessageWindow>
CCapturingUSBServices::CreateMessageWindow(Platform::IMessageSink& sink)
{
    return m_system.CreateMessageWindow(sink);
}

Platform::DriverOpenResult CCapturingUSBServices::OpenDriverDevice(const std::string& path,
                                                                   Platform::DriverAccess access)
{
    Platform::DriverOpenResult result = m_system.OpenDriverDevice(path, access);
    if (result.handle)
        result.handle = std::make_unique<CCapturingDriverHandle>(
            std::move(result.handle),
            std::make_shared<CCapturedDevice>(m_writer, DeviceNumber(path)), m_driverTransfers);
    return result;
}

Platform::CompletionQueueResult CCapturingUSBServices::CreateCompletionQueue()
{
    Platform::CompletionQueueResult result = m_system.CreateCompletionQueue();
    if (result.queue)
        result.queue =
            std::make_unique<CCapturingCompletionQueue>(std::move(result.queue), m_driverTransfers);
    return result;
}

uint16_t CCapturingUSBServices::DeviceNumber(const std::string& path)
{
    // Only a path not seen before gets the next number, and a known path keeps its own, so paths
    // A, B, A get 1, 2, 1 and a removed device's number is not reused.
    const auto [at, added] = m_numbers.emplace(path, static_cast<uint16_t>(m_numbers.size() + 1));
    return at->second;
}

}  // namespace Mirlo::USB::Capture
