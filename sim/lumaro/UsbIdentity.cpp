/*
 * Builds the bytes that a simulated instrument answers to control-IN transfers, from a fixed
 * UsbIdentity and with no state of its own. ControlIn reads the setup and picks the device
 * descriptor, a string descriptor or a vendor request, then cuts the answer to the setup's length.
 * An absent answer refuses the request.
 */
#include "sim/lumaro/UsbIdentity.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr uint8_t kDescriptorDevice = 1;
constexpr uint8_t kDescriptorString = 3;
constexpr uint8_t kGetDescriptor = 6;
constexpr uint8_t kStandardDeviceIn = 0x80;
constexpr uint8_t kVendorDeviceIn = 0xC0;
constexpr uint8_t kMaxMessageSizeRequest = 8;

// Writes the low byte first, one byte per step: a value of 0x0409 with bytes 2 appends 09 04.
void AppendLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Utf16Descriptor(const std::string& text)
{
    // The instrument's strings are ASCII; each character is one UTF-16 unit. The length byte
    // caps a descriptor at 126 characters.
    const size_t units = std::min<size_t>(text.size(), 126);
    // The first byte is the descriptor's whole length: for "AB" it is 2 + 2*2 = 6, so the bytes
    // are 06 03 41 00 42 00.
    std::vector<uint8_t> descriptor{static_cast<uint8_t>(2 + 2 * units), kDescriptorString};
    for (size_t i = 0; i < units; ++i)
        AppendLittleEndian(descriptor, static_cast<uint8_t>(text[i]), 2);
    return descriptor;
}

}  // namespace

std::array<uint8_t, 18> DeviceDescriptor(const UsbIdentity& identity)
{
    const auto low = [](uint16_t value) { return static_cast<uint8_t>(value); };
    const auto high = [](uint16_t value) { return static_cast<uint8_t>(value >> 8); };
    // The fields follow the standard device descriptor layout, each 16-bit one low byte first: a
    // deviceRelease of 0x0123 goes out as 23 01.
    return {18,
            kDescriptorDevice,
            0x00,
            0x02,  // USB 2.0
            0x00,
            0x00,
            0x00,  // class, subclass and protocol are the interface's
            64,    // endpoint 0 packet size
            low(identity.vendorId),
            high(identity.vendorId),
            low(identity.productId),
            high(identity.productId),
            low(identity.deviceRelease),
            high(identity.deviceRelease),
            kStringManufacturer,
            kStringProduct,
            kStringSerialNumber,
            1};  // configurations
}

std::optional<std::vector<uint8_t>> StringDescriptor(const UsbIdentity& identity, uint8_t index)
{
    switch (index) {
    case kStringLanguages: {
        std::vector<uint8_t> languages{4, kDescriptorString};
        AppendLittleEndian(languages, kLanguageEnglishUS, 2);
        return languages;
    }
    case kStringManufacturer: return Utf16Descriptor(identity.manufacturer);
    case kStringProduct: return Utf16Descriptor(identity.product);
    case kStringSerialNumber: return Utf16Descriptor(identity.serialNumber);
    default: return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> VendorRequest(const UsbIdentity& identity, uint8_t request)
{
    const VendorValues& values = identity.vendor;
    const uint16_t twoByteAnswers[] = {values.vendorValue0,    values.hardwareRevision,
                                       values.runMode,         values.buildType,
                                       values.firmwareVersion, values.firmwareBuild};
    std::vector<uint8_t> answer;
    // Requests 0 to 5 index the table in field order, so request 3 answers buildType. Requests 6
    // and 7 fall through to no answer.
    if (request < std::size(twoByteAnswers))
        AppendLittleEndian(answer, twoByteAnswers[request], 2);
    else if (request == kMaxMessageSizeRequest)
        AppendLittleEndian(answer, values.maxMessageSize, 4);
    else
        return std::nullopt;
    return answer;
}

std::optional<std::vector<uint8_t>> ControlIn(const UsbIdentity& identity, const SetupPacket& setup)
{
    std::optional<std::vector<uint8_t>> answer;
    if (setup.requestType == kStandardDeviceIn && setup.request == kGetDescriptor) {
        // GET_DESCRIPTOR carries the descriptor type in the value's high byte and the index in its
        // low byte, so a value of 0x0302 asks for the product string.
        const uint8_t type = static_cast<uint8_t>(setup.value >> 8);
        const uint8_t index = static_cast<uint8_t>(setup.value);
        if (type == kDescriptorDevice && index == 0) {
            const auto device = DeviceDescriptor(identity);
            answer.emplace(device.begin(), device.end());
        } else if (type == kDescriptorString) {
            answer = StringDescriptor(identity, index);
        }
    } else if (setup.requestType == kVendorDeviceIn) {
        answer = VendorRequest(identity, setup.request);
    }
    // A host that asks for fewer bytes gets only the first ones. Reading 8 bytes of the device
    // descriptor, for example, yields its fields up to the packet size. A length of 0 leaves an
    // empty answer, not a refusal.
    if (answer && answer->size() > setup.length)
        answer->resize(setup.length);
    return answer;
}

}  // namespace Sim
