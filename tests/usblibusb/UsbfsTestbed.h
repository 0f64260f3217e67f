#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

namespace Mirlo::Test {

// umockdev's test bed: an emulated sysfs, udev and /dev in which USB devices come and go, as the
// kernel would show them to libusb. The process must run with umockdev's preload library, and
// only one test bed may exist at a time.
class CUsbfsTestbed {
public:
    struct Device {
        std::string
            sysname;  // the kernel's name for the port: "1-4" or "1-4.2" ("usb1": a root hub)
        std::vector<uint8_t> descriptors;  // device descriptor, then the configuration's
    };

    CUsbfsTestbed();
    ~CUsbfsTestbed();

    CUsbfsTestbed(const CUsbfsTestbed&) = delete;
    CUsbfsTestbed& operator=(const CUsbfsTestbed&) = delete;

    // Adds the device and announces its arrival; the handler, if any, answers the usbfs requests
    // on its node. As the kernel does, every arrival gets a new address on the bus (a root hub 1),
    // so the device's node has a new name each time. Returns it ("/dev/bus/usb/001/002").
    std::string Add(const Device& device, UMockdevIoctlBase* handler = nullptr);
    // Announces the device's departure and removes it.
    void Remove(const std::string& sysname);
    // The file behind a node, in the test bed.
    std::string NodeFile(const std::string& node) const;

    // Descriptors of a device with one configuration: the device descriptor (vendor, product and
    // string indexes 1, 2, 3) followed by the configuration (bus-powered, 100 mA) holding
    // `interfaces`: interface descriptors, each followed by its endpoints.
    static std::vector<uint8_t> Descriptors(uint16_t vendorId, uint16_t productId,
                                            const std::vector<uint8_t>& interfaces);
    static std::vector<uint8_t> Interface(uint8_t number, uint8_t interfaceClass,
                                          uint8_t endpoints);
    static std::vector<uint8_t> Endpoint(uint8_t address, uint8_t type, uint16_t packetSize);

private:
    UMockdevTestbed* m_testbed;
    int m_lastAddress = 1;
};

}  // namespace Mirlo::Test
