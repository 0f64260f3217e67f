/*
 * Recognises the instrument among libusb's devices: FindInstrumentInterface checks the vendor id,
 * walks the active configuration, takes the first interface whose alternate setting 0 passes
 * IsInstrumentSetting, and returns its number, its path from InterfacePath and its endpoints from
 * PipesOf.
 */
#include "usb/platform/libusb/InstrumentInterface.h"

#include "usb/ids/DeviceIds.h"
#include "usb/platform/libusb/LibusbErrors.h"

#include <array>
#include <memory>
#include <span>

namespace Mirlo::USB::Platform::LibusbDetail {

namespace {

constexpr uint8_t kVendorSpecificClass = 0xFF;

// Lets a unique_ptr free the configuration descriptor on every return path.
struct ConfigFree {
    void operator()(libusb_config_descriptor* config) const
    {
        libusb_free_config_descriptor(config);
    }
};

bool IsInstrumentSetting(const libusb_interface_descriptor& setting)
{
    if (setting.bInterfaceClass != kVendorSpecificClass)
        return false;
    bool interruptIn = false;
    bool bulkIn = false;
    bool bulkOut = false;
    for (const libusb_endpoint_descriptor& endpoint :
         std::span(setting.endpoint, setting.bNumEndpoints)) {
        const bool in = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
        switch (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) {
        // An interrupt OUT endpoint counts for nothing; only an interrupt IN does.
        case LIBUSB_TRANSFER_TYPE_INTERRUPT: interruptIn = interruptIn || in; break;
        case LIBUSB_TRANSFER_TYPE_BULK: (in ? bulkIn : bulkOut) = true; break;
        default: break;
        }
    }
    // Extra endpoints do no harm; a setting lacking any of the three is passed over.
    return interruptIn && bulkIn && bulkOut;
}

std::vector<PipeInfo> PipesOf(const libusb_interface_descriptor& setting)
{
    std::vector<PipeInfo> pipes;
    for (const libusb_endpoint_descriptor& endpoint :
         std::span(setting.endpoint, setting.bNumEndpoints)) {
        // Every endpoint is listed, interrupt ones included, in descriptor order; the low two bits
        // of bmAttributes are USB's transfer type, which PipeType numbers alike. A wMaxPacketSize
        // of 0x0840 gives 64.
        pipes.push_back({static_cast<PipeType>(endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK),
                         endpoint.bEndpointAddress,
                         // the packet size proper; bits 11 and 12 count extra high-speed packets
                         static_cast<uint16_t>(endpoint.wMaxPacketSize & 0x7FF)});
    }
    return pipes;
}

}  // namespace

InterfaceLookup FindInstrumentInterface(libusb_device* device)
{
    libusb_device_descriptor descriptor{};
    if (const int error = libusb_get_device_descriptor(device, &descriptor))
        return {std::nullopt, ErrorNumber(error)};
    // Another vendor's device is no failure: the lookup comes back empty.
    if (descriptor.idVendor != Ids::kVendorId)
        return {};

    libusb_config_descriptor* raw = nullptr;
    if (const int error = libusb_get_active_config_descriptor(device, &raw))
        return {std::nullopt, ErrorNumber(error)};
    const std::unique_ptr<libusb_config_descriptor, ConfigFree> config(raw);
    for (const libusb_interface& interface : std::span(config->interface, config->bNumInterfaces)) {
        // Only alternate setting 0 is examined, and the first matching interface wins.
        if (interface.num_altsetting < 1 || !IsInstrumentSetting(interface.altsetting[0]))
            continue;
        const libusb_interface_descriptor& setting = interface.altsetting[0];
        return {InstrumentInterface{setting.bInterfaceNumber,
                                    InterfacePath(device, setting.bInterfaceNumber),
                                    PipesOf(setting)}};
    }
    return {};
}

std::string InterfacePath(libusb_device* device, uint8_t interfaceNumber)
{
    // USB 3 allows seven tiers of hubs below the root.
    std::array<uint8_t, 7> ports{};
    const int depth = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
    // The path follows the port chain, not the device: bus 3, ports 1 then 4, interface 0 give
    // "usb:3-1.4:0". A negative depth, libusb's error result, adds no ports.
    std::string path = "usb:" + std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < depth; ++i)
        path += (i > 0 ? "." : "") + std::to_string(ports[static_cast<std::size_t>(i)]);
    return path + ":" + std::to_string(interfaceNumber);
}

}  // namespace Mirlo::USB::Platform::LibusbDetail
