#pragma once

#include "usb/platform/USBServices.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace Mirlo::USB::Capture {

class CCaptureWriter;
class CDriverTransferRegistry;

// The system's USB services, with every transfer of the devices that they open (the older drivers'
// devices' file transfers too) recorded in a capture: whichever back-end serves them records alike.
// Devices are numbered in the order they are first seen, and a device keeps its number while its
// interface keeps its path (across the instrument's reboots); their arrivals and removals, as the
// enumerations show them, go into the capture as notes. The capture names no path.
class CCapturingUSBServices final : public Platform::IUSBServices {
public:
    // Both outlive the services; the capture also outlives every handle and transfer record made.
    CCapturingUSBServices(Platform::IUSBServices& system, std::shared_ptr<CCaptureWriter> writer);

    Platform::InterfaceList EnumerateInterfaces(std::string_view interfaceClass) override;
    Platform::OpenResult OpenInterface(const std::string& path) override;
    std::unique_ptr<Platform::IMessageWindow>
    CreateMessageWindow(Platform::IMessageSink& sink) override;
    Platform::DriverOpenResult OpenDriverDevice(const std::string& path,
                                                Platform::DriverAccess access) override;
    Platform::CompletionQueueResult CreateCompletionQueue() override;

private:
    uint16_t DeviceNumber(const std::string& path);

    Platform::IUSBServices& m_system;
    const std::shared_ptr<CCaptureWriter> m_writer;
    // The older drivers' file transfers, for the completion queue to find.
    const std::shared_ptr<CDriverTransferRegistry> m_driverTransfers;
    std::map<std::string, uint16_t> m_numbers;
    // The interfaces that the last enumeration of each class found.
    std::map<std::string, std::set<std::string>, std::less<>> m_present;
};

}  // namespace Mirlo::USB::Capture
