/*
 * Turns the raw bytes a device sends back to the arrival queries into values: the device
 * descriptor's ids and string indices, a string descriptor's text, and 2- or 4-byte vendor
 * answers. Any answer of the wrong length yields nullopt.
 */
#include "usb/DeviceAnswers.h"

#include "usb/DeviceText.h"

#include <wx/strconv.h>
#include <wx/string.h>

namespace Mirlo::USB::Answers {

namespace {

uint16_t LittleEndian16(std::span<const uint8_t> bytes, size_t at)
{
    // Low byte first, so bytes 0x34 0x12 give 0x1234; every caller checks the size first, so at +
    // 1 is always in range.
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

std::optional<DeviceDescriptor> ParseDeviceDescriptor(std::span<const uint8_t> answer)
{
    if (answer.size() != 18)
        return std::nullopt;
    // The vendor and product ids sit at offsets 8 and 10 of the 18-byte descriptor, and the three
    // string indices at 14, 15 and 16.
    return DeviceDescriptor{LittleEndian16(answer, 8), LittleEndian16(answer, 10), answer[14],
                            answer[15], answer[16]};
}

std::optional<std::string> ParseStringDescriptor(std::span<const uint8_t> answer)
{
    // The first byte states the descriptor's own length, so an answer cut short is refused; the
    // even count keeps the UTF-16 text after the header whole (8 bytes give 3 characters).
    if (answer.size() < 3 || answer.size() != answer[0] || answer.size() % 2 != 0)
        return std::nullopt;
    // Text that is not UTF-16 converts to nothing, as if the string could not be read.
    const auto text = answer.subspan(2);
    const wxString converted(reinterpret_cast<const char*>(text.data()), wxMBConvUTF16LE(),
                             text.size());
    return ShownDeviceText(converted.utf8_string());
}

std::optional<uint16_t> ParseU16(std::span<const uint8_t> answer)
{
    if (answer.size() != 2)
        return std::nullopt;
    return LittleEndian16(answer, 0);
}

std::optional<uint32_t> ParseU32(std::span<const uint8_t> answer)
{
    if (answer.size() != 4)
        return std::nullopt;
    // The half at offset 2 goes high: bytes 78 56 34 12 give 0x12345678.
    return LittleEndian16(answer, 0) | static_cast<uint32_t>(LittleEndian16(answer, 2)) << 16;
}

}  // namespace Mirlo::USB::Answers
