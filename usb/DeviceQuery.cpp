/*
 * Lists the interfaces present for each class of the device table and fills the CUSBDeviceInfo
 * record of a newly found one. QueryDeviceCapabilities first seeds the record from the class
 * table, then takes one of two paths. Driver classes go through a read-only driver open. The
 * others go through the platform interface handle, where CDeviceQuestions asks for the device
 * descriptor, its strings and a chain of vendor requests. Every answer passes through the Answers
 * parsers, so a missing or misshapen one becomes empty or nullopt. The result says whether
 * everything was answered or why the device could not be opened.
 */
#include "usb/DeviceQuery.h"

#include "usb/DeviceAnswers.h"
#include "usb/DriverQuery.h"
#include "usb/USBCallbacks.h"
#include "usb/USBDeviceClasses.h"
#include "usb/ids/DeviceIds.h"
#include "usb/instrumentport/USBDeviceInfo.h"
#include "usb/platform/USBServices.h"

#include <array>
#include <optional>
#include <span>

namespace Mirlo::USB {

namespace {

using Platform::IInterfaceHandle;
using Platform::SetupPacket;
using Platform::TransferResult;

constexpr uint16_t kNotAnswered = 0xFFFF;
constexpr uint16_t kLanguageEnglishUS = 0x0409;
constexpr uint8_t kVendorDeviceIn = 0xC0;  // device to host, vendor request, to the device

// Asks the open device, the way the query needs it: every answer is either of the right shape or
// nothing.
class CDeviceQuestions {
public:
    explicit CDeviceQuestions(IInterfaceHandle& device) : m_device(device) {}

    std::optional<Answers::DeviceDescriptor> DeviceDescriptor()
    {
        std::array<uint8_t, 18> answer{};
        const TransferResult got =
            m_device.GetDescriptor(Platform::kDeviceDescriptorType, 0, 0, answer);
        // Only the bytes the transfer reports are parsed, so a short answer fails the 18-byte
        // check instead of being read with zero padding.
        return got.Succeeded() ? Answers::ParseDeviceDescriptor(std::span(answer).first(got.bytes))
                               : std::nullopt;
    }

    // Index 0 names no string (it would list the languages): the device has none, so nothing is
    // asked and the string is empty, as for a read that failed.
    std::string String(uint8_t index)
    {
        if (index == 0)
            return {};
        // 255 is the largest length a descriptor's one-byte length field can state.
        std::array<uint8_t, 255> answer{};
        const TransferResult got = m_device.GetDescriptor(Platform::kStringDescriptorType, index,
                                                          kLanguageEnglishUS, answer);
        if (!got.Succeeded())
            return {};
        // An unparsable string becomes empty, like a failed read; QueryWinUSB then counts an empty
        // manufacturer or product name as incomplete.
        return Answers::ParseStringDescriptor(std::span(answer).first(got.bytes)).value_or("");
    }

    std::optional<uint16_t> VendorU16(uint8_t request)
    {
        std::array<uint8_t, 2> answer{};
        const auto got = Vendor(request, answer);
        // The buffer holds exactly the 2 bytes ParseU16 needs, so a device that answers fewer
        // bytes yields nullopt.
        return got ? Answers::ParseU16(*got) : std::nullopt;
    }

    std::optional<uint32_t> VendorU32(uint8_t request)
    {
        std::array<uint8_t, 4> answer{};
        const auto got = Vendor(request, answer);
        return got ? Answers::ParseU32(*got) : std::nullopt;
    }

private:
    std::optional<std::span<uint8_t>> Vendor(uint8_t request, std::span<uint8_t> answer)
    {
        const SetupPacket setup{kVendorDeviceIn, request, 0, 0,
                                static_cast<uint16_t>(answer.size())};
        const TransferResult got = m_device.ControlTransfer(setup, answer);
        if (!got.Succeeded())
            return std::nullopt;
        // The span is clamped to the buffer, so a byte count larger than the buffer never widens
        // it.
        return answer.first(std::min<size_t>(got.bytes, answer.size()));
    }

    IInterfaceHandle& m_device;
};

// The record as the class table names the device, before it answers anything.
void StartRecord(const USBDeviceClass& deviceClass, CUSBDeviceInfo& info)
{
    info.productName = deviceClass.driverName;
    info.interfaceName = deviceClass.interfaceName;
    info.productId = deviceClass.productId;
    info.vendorId = Ids::kVendorId;
    info.manufacturer = "Tevora";
    info.description = "(unknown)";
    info.serialNumber = "(unknown)";
    // Fields the device is asked for later start as kNotAnswered; a question that was asked and
    // failed stores 0 instead (AskU16), so the two cases stay apart.
    info.interfaceIndex = kNotAnswered;
    info.vendorValue0 = kNotAnswered;
    info.hardwareRevision = kNotAnswered;
    info.runMode = kNotAnswered;
    info.buildType = kNotAnswered;
    info.firmwareVersion = kNotAnswered;
    info.firmwareBuild = kNotAnswered;
}

// A vendor request whose answer goes into a 16-bit field: 0 when it fails.
bool AskU16(CDeviceQuestions& ask, uint8_t request, uint16_t& field)
{
    const auto answer = ask.VendorU16(request);
    // Writing 0 on failure replaces the kNotAnswered seed, so the field reads 0 exactly when its
    // request was sent and not answered.
    field = answer.value_or(0);
    return answer.has_value();
}

// Stops at the first question the device does not answer; true when it answered all.
bool QueryWinUSB(IInterfaceHandle& device, CUSBDeviceInfo& info)
{
    CDeviceQuestions ask(device);
    info.portType = 0;

    const auto descriptor = ask.DeviceDescriptor();
    // When the descriptor cannot be read, the class table's ids are replaced by 0.
    info.vendorId = descriptor ? descriptor->vendorId : 0;
    info.productId = descriptor ? descriptor->productId : 0;
    if (!descriptor)
        return false;

    info.manufacturer = ask.String(descriptor->manufacturerIndex);
    info.productName = ask.String(descriptor->productIndex);
    info.serialNumber = ask.String(descriptor->serialNumberIndex);
    // The interface name becomes the device's own product string, replacing the class table's
    // name.
    info.interfaceName = info.productName;
    // A zero id or an empty name counts as incomplete; the vendor requests are then never sent and
    // their fields keep kNotAnswered.
    if (info.vendorId == 0 || info.productId == 0 || info.manufacturer.empty() ||
        info.productName.empty())
        return false;

    if (!AskU16(ask, 4, info.firmwareVersion))
        return false;
    // If this request fails, maxMessageSize keeps whatever the record held before, because
    // StartRecord does not set it.
    const auto maxMessageSize = ask.VendorU32(8);
    if (!maxMessageSize)
        return false;
    info.maxMessageSize = *maxMessageSize;

    // The && chain stops at the first unanswered request. If request 2 fails, runMode reads 0,
    // while buildType, hardwareRevision and vendorValue0 keep kNotAnswered.
    return AskU16(ask, 5, info.firmwareBuild) && AskU16(ask, 2, info.runMode) &&
           AskU16(ask, 3, info.buildType) && AskU16(ask, 1, info.hardwareRevision) &&
           AskU16(ask, 0, info.vendorValue0);
}

// Opened for reading alone: the queries need no more, and another application that has the
// device open for transfers keeps it.
QueryResult QueryDriverPath(Platform::IUSBServices& services, const std::string& path,
                            const USBDeviceClass& deviceClass, CUSBDeviceInfo& info)
{
    Platform::DriverOpenResult opened =
        services.OpenDriverDevice(path, Platform::DriverAccess::ReadOnly);
    // Busy means another application holds the device; any other open failure is reported as not
    // supported, with the system error kept.
    switch (opened.status) {
    case Platform::DriverOpenStatus::Busy: return {QueryOutcome::HeldElsewhere, opened.systemError};
    case Platform::DriverOpenStatus::Failed:
        return {QueryOutcome::NotSupported, opened.systemError};
    case Platform::DriverOpenStatus::Opened: break;
    }
    const bool complete = QueryDriverDevice(*opened.handle, info);
    // This is set whether or not the query was complete, from the class and the product id as the
    // record now holds it.
    info.usesDriverEvents = UsesDriverEvents(deviceClass, info.productId);
    return {complete ? QueryOutcome::Complete : QueryOutcome::Incomplete};
}

}  // namespace

std::vector<USBDeviceEntry> BuildDeviceList(Platform::IUSBServices& services,
                                            IFactoryCallback& callback)
{
    // Every listing error reaches the callback under one result code; the explanation is empty
    // unless the class listing gave one.
    const auto reportFailure = [&callback](int32_t systemError, std::string_view explanation = {}) {
        callback.OnUSBError({USBResultCode::BuildDeviceListFailed, systemError, explanation});
    };
    std::vector<USBDeviceEntry> present;
    for (const USBDeviceClass& deviceClass : kDeviceClasses) {
        const Platform::InterfaceList found =
            services.EnumerateInterfaces(deviceClass.interfaceClass);
        // A class whose listing fails adds no paths, and the scan goes on with the next class.
        if (found.Failed()) {
            reportFailure(found.classError, found.explanation);
            continue;
        }
        // Each interface the listing skipped is reported as its own error, while the other paths
        // of the class still enter the list.
        for (const int32_t skipped : found.skippedErrors)
            reportFailure(skipped);
        for (const std::string& path : found.paths)
            present.push_back({path, std::string(deviceClass.interfaceClass)});
    }
    return present;
}

QueryResult QueryDeviceCapabilities(Platform::IUSBServices& services, const std::string& path,
                                    const std::string& interfaceGuid, CUSBDeviceInfo& info)
{
    const USBDeviceClass* deviceClass = FindDeviceClass(interfaceGuid);
    // An interface of a class not in the table is refused before StartRecord, so info is left
    // unchanged.
    if (deviceClass == nullptr)
        return {QueryOutcome::NotSupported};
    StartRecord(*deviceClass, info);

    // Driver classes never reach OpenInterface.
    if (deviceClass->ioPath == IOPath::Driver)
        return QueryDriverPath(services, path, *deviceClass, info);

    Platform::OpenResult opened = services.OpenInterface(path);
    switch (opened.status) {
    case Platform::OpenStatus::Busy: return {QueryOutcome::HeldElsewhere, opened.systemError};
    case Platform::OpenStatus::PermissionDenied:
        // Only this outcome carries the back-end's explanation, which tells the user how to regain
        // access.
        return {QueryOutcome::PermissionDenied, opened.systemError, opened.explanation};
    case Platform::OpenStatus::Failed: return {QueryOutcome::NotSupported, opened.systemError};
    case Platform::OpenStatus::Opened: break;
    }
    // An incomplete query still leaves a partly filled record; fields not reached keep their
    // seeded or 0 values.
    const bool complete = QueryWinUSB(*opened.handle, info);
    info.usesDriverEvents = UsesDriverEvents(*deviceClass, info.productId);
    return {complete ? QueryOutcome::Complete : QueryOutcome::Incomplete};
}

}  // namespace Mirlo::USB
