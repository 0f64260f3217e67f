/*
 * Reads what one of the older drivers reports about an opened device into the device's record,
 * through a small helper bound to the driver handle. Driver queries use IoControl with no input
 * and a sized answer buffer. Standard and vendor USB control requests use the same call as a
 * pass-through, with the eight-byte setup packet as input. QueryDriverDevice reads the driver's
 * name first to decide whether to ask anything more. It then asks each question in turn, stores
 * each answer that comes back and folds every outcome into one result.
 */
#include "usb/DriverQuery.h"

#include "usb/DeviceAnswers.h"
#include "usb/DeviceText.h"
#include "usb/ids/DriverCodes.h"
#include "usb/instrumentport/USBDeviceInfo.h"
#include "usb/platform/DriverDevice.h"

#include <wx/string.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Mirlo::USB {

namespace {

namespace Codes = Ids::DriverCodes;
using Platform::TransferResult;

// The driver-name buffer holds 254 bytes of text. A driver that fills all 255 bytes of it is
// taken at its first 254: the name is only compared with the generic driver's prefix, and a
// name that long is no generic driver's.
constexpr std::size_t kDriverNameBuffer = 255;
constexpr std::size_t kDriverNameText = 254;
constexpr std::string_view kGenericDriverPrefix = "TEVORUSB";

constexpr uint8_t kDeviceIn = 0x80;
constexpr uint8_t kVendorDeviceIn = 0xC0;
constexpr uint8_t kVendorInterfaceIn = 0xC1;
constexpr uint8_t kGetDescriptor = 6;
constexpr uint16_t kLanguageEnglishUS = 0x0409;
constexpr uint8_t kPortTypeRequest = 9;
constexpr uint8_t kDescriptionRequest = 6;

// The driver's text is in the system's local code page; it is kept as it may be shown.
std::string FromLocal(std::span<const uint8_t> bytes)
{
    // The text is converted with its explicit length, so the answer needs no terminator.
    return ShownDeviceText(
        wxString(reinterpret_cast<const char*>(bytes.data()), wxConvLocal, bytes.size())
            .utf8_string());
}

// Holds only a reference to the handle, so it must not outlive the handle.
class CDriverQuestions {
public:
    explicit CDriverQuestions(Platform::IDriverHandle& device) : m_device(device) {}

    std::optional<std::vector<uint8_t>> Ask(uint32_t code, std::size_t room)
    {
        // The driver gets a zeroed buffer of room bytes, which is trimmed to the count it reports.
        // A failed call, or a count larger than the buffer, gives no answer; a count of zero gives
        // an empty one.
        std::vector<uint8_t> answer(room);
        const TransferResult got = m_device.IoControl(code, {}, answer);
        if (!got.Succeeded() || got.bytes > room)
            return std::nullopt;
        answer.resize(got.bytes);
        return answer;
    }

    std::optional<std::vector<uint8_t>> Control(uint8_t requestType, uint8_t request,
                                                uint16_t value, uint16_t index, uint16_t length)
    {
        // The standard USB setup order, with each 16-bit field low byte first: a value of 0x0305
        // goes out as 0x05, 0x03.
        const std::array<uint8_t, 8> setup = {requestType,
                                              request,
                                              static_cast<uint8_t>(value & 0xFF),
                                              static_cast<uint8_t>(value >> 8),
                                              static_cast<uint8_t>(index & 0xFF),
                                              static_cast<uint8_t>(index >> 8),
                                              static_cast<uint8_t>(length & 0xFF),
                                              static_cast<uint8_t>(length >> 8)};
        std::vector<uint8_t> answer(length);
        const TransferResult got = m_device.IoControl(Codes::kControlPassThrough, setup, answer);
        // As in Ask, the answer may be shorter than requested, so callers that need an exact
        // length check its size.
        if (!got.Succeeded() || got.bytes > length)
            return std::nullopt;
        answer.resize(got.bytes);
        return answer;
    }

    std::optional<uint16_t> U16(uint32_t code)
    {
        const auto answer = Ask(code, 2);
        return answer ? Answers::ParseU16(*answer) : std::nullopt;
    }

    // The string whose index the driver gives for the code, read in two steps: its length, then
    // the whole descriptor. Each UTF-16 unit counts by its low byte.
    std::optional<std::string> String(uint32_t indexCode)
    {
        const auto index = Ask(indexCode, 1);
        if (!index || index->size() != 1)
            return std::nullopt;
        // The string descriptor type goes in the high byte and the driver's index in the low byte:
        // index 2 gives 0x0302.
        const uint16_t value = static_cast<uint16_t>(0x0300 | (*index)[0]);
        const auto head = Control(kDeviceIn, kGetDescriptor, value, kLanguageEnglishUS, 2);
        // The descriptor's first byte is its total length, and a length under 2 cannot hold even
        // the header.
        if (!head || head->size() != 2 || (*head)[0] < 2)
            return std::nullopt;
        const auto whole =
            Control(kDeviceIn, kGetDescriptor, value, kLanguageEnglishUS, (*head)[0]);
        // A descriptor that comes back shorter than its own length is refused rather than read in
        // part.
        if (!whole || whole->size() != (*head)[0])
            return std::nullopt;
        std::vector<uint8_t> narrow;
        // The text starts after the two header bytes. A 10-byte descriptor gives the units at 2,
        // 4, 6 and 8, which is four characters; an odd last byte is left out.
        for (std::size_t unit = 2; unit + 1 < whole->size(); unit += 2)
            narrow.push_back((*whole)[unit]);
        return FromLocal(narrow);
    }

    std::optional<uint16_t> VendorU16(uint8_t request)
    {
        const auto answer = Control(kVendorDeviceIn, request, 0, 0, 2);
        return answer ? Answers::ParseU16(*answer) : std::nullopt;
    }

private:
    Platform::IDriverHandle& m_device;
};

// Stores an answer when there is one; tells whether there was.
template <typename Field, typename Answer>
bool Take(Field& field, const std::optional<Answer>& answer)
{
    // The answer is converted to the field's type. Without an answer the field keeps its earlier
    // value.
    if (answer)
        field = static_cast<Field>(*answer);
    return answer.has_value();
}

}  // namespace

bool QueryDriverDevice(Platform::IDriverHandle& device, CUSBDeviceInfo& info)
{
    CDriverQuestions ask(device);
    const auto name = ask.Ask(Codes::kDriverName, kDriverNameBuffer);
    const std::string_view text =
        name ? std::string_view(reinterpret_cast<const char*>(name->data()),
                                std::min(name->size(), kDriverNameText))
             : std::string_view();
    if (!name || text.starts_with(kGenericDriverPrefix)) {
        info.noDetails = true;
        return true;
    }

    // Every question below is asked even after one has failed, because &= always evaluates its
    // right side.
    bool complete = true;
    // This is the standard 18-byte device descriptor; only its vendor and product ids are kept.
    const auto descriptor = ask.Control(kDeviceIn, kGetDescriptor, 0x0100, 0, 18);
    const auto parsed = descriptor ? Answers::ParseDeviceDescriptor(*descriptor) : std::nullopt;
    if (parsed) {
        info.vendorId = parsed->vendorId;
        info.productId = parsed->productId;
    }
    complete &= parsed.has_value();
    complete &= Take(info.manufacturer, ask.String(Codes::kManufacturerIndex));
    complete &= Take(info.productName, ask.String(Codes::kProductIndex));
    complete &= Take(info.interfaceName, ask.String(Codes::kInterfaceNameIndex));
    complete &= Take(info.interfaceIndex, ask.U16(Codes::kInterfaceNumber));

    // This request is addressed to the interface number taken just above, so it must stay after
    // that question. If that question failed, the index already in the record is used.
    const auto portType =
        ask.Control(kVendorInterfaceIn, kPortTypeRequest, 0, info.interfaceIndex, 2);
    complete &= Take(info.portType, portType ? Answers::ParseU16(*portType) : std::nullopt);
    const auto maxMessageSize = ask.Control(kVendorDeviceIn, 8, 0, 0, 4);
    complete &= Take(info.maxMessageSize,
                     maxMessageSize ? Answers::ParseU32(*maxMessageSize) : std::nullopt);
    complete &= Take(info.serialNumber, ask.String(Codes::kSerialNumberIndex));

    complete &= Take(info.firmwareVersion, ask.VendorU16(4));
    complete &= Take(info.firmwareBuild, ask.VendorU16(5));
    complete &= Take(info.runMode, ask.VendorU16(2));
    complete &= Take(info.buildType, ask.VendorU16(3));
    complete &= Take(info.hardwareRevision, ask.VendorU16(1));
    complete &= Take(info.vendorValue0, ask.VendorU16(0));

    const auto description =
        ask.Control(kVendorInterfaceIn, kDescriptionRequest, 0, info.interfaceIndex, 255);
    // On failure the record keeps its earlier description.
    if (description)
        info.description = FromLocal(*description);
    complete &= description.has_value();
    return complete;
}

}  // namespace Mirlo::USB
