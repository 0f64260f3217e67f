/*
 * Builds USB devices in umockdev's emulated sysfs and /dev. Add derives the bus number and a fresh
 * device address from the port name, attaches the optional ioctl handler to the node, then
 * describes the device in umockdev's text format, with its descriptors as a hex binary attribute.
 * Remove sends the remove event and drops the device by the same sysfs path that SysfsPath
 * derives. The static builders lay out raw descriptor bytes, so that Descriptors can wrap
 * interface and endpoint blocks in a device and configuration descriptor.
 */
#include "tests/usblibusb/UsbfsTestbed.h"

#include <umockdev.h>

#include <cstdio>
#include <stdexcept>

namespace Mirlo::Test {

namespace {

// "1-4.2" hangs on "1-4", which hangs on the root hub "usb1".
std::string SysfsPath(const std::string& sysname)
{
    // Recursion ends at the root hub: "1-4.2" gives "/sys/devices/usb1/1-4/1-4.2".
    if (sysname.starts_with("usb"))
        return "/sys/devices/" + sysname;
    const std::size_t dot = sysname.rfind('.');
    // Without a dot the port hangs on the root hub of its bus, named from the digits before the
    // dash: "1-4" gives "usb1".
    const std::string parent = dot != std::string::npos
                                   ? sysname.substr(0, dot)
                                   : "usb" + sysname.substr(0, sysname.find('-'));
    return SysfsPath(parent) + "/" + sysname;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (const uint8_t byte : bytes) {
        // Two lowercase hex digits and the terminator, so 0xAB becomes "ab".
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// USB descriptors store 16-bit fields low byte first: 0x1234 gives Low 0x34 and High 0x12.
uint8_t Low(uint16_t value)
{
    return static_cast<uint8_t>(value & 0xFF);
}
uint8_t High(uint16_t value)
{
    return static_cast<uint8_t>(value >> 8);
}

}  // namespace

CUsbfsTestbed::CUsbfsTestbed() : m_testbed(umockdev_testbed_new())
{
    if (!umockdev_in_mock_environment())
        throw std::runtime_error("umockdev's preload library is not loaded");
}

CUsbfsTestbed::~CUsbfsTestbed()
{
    g_object_unref(m_testbed);
}

std::string CUsbfsTestbed::Add(const Device& device, UMockdevIoctlBase* handler)
{
    // The bus number: "usb1" and "1-4.2" both give "1"; std::stoi below throws if it is not a
    // number.
    const std::string bus = device.sysname.starts_with("usb")
                                ? device.sysname.substr(3)
                                : device.sysname.substr(0, device.sysname.find('-'));
    // m_lastAddress starts at 1, so the first device gets 2 and each later Add one more, re-adds
    // of the same port included.
    const int address = device.sysname.starts_with("usb") ? 1 : ++m_lastAddress;
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/%03d/%03d", std::stoi(bus), address);
    const std::string nodeName = std::string("/dev/") + node;
    // The handler first, so that the node answers from the moment it is announced.
    if (handler != nullptr &&
        !umockdev_testbed_attach_ioctl(m_testbed, nodeName.c_str(), handler, nullptr))
        throw std::runtime_error("cannot attach the usbfs handler to " + nodeName);

    // substr(4) drops "/sys" from the path. BUSNUM and DEVNUM are cut from the node: "bus/usb/" is
    // 8 characters, so node+8 is "001" and node+12 is "002". Each "\\n" writes an escaped newline
    // into the attribute value, so the sysfs file ends with a newline as the kernel's does.
    const std::string description = "P: " + SysfsPath(device.sysname).substr(4) + "\n" +
                                    "N: " + node +
                                    "\n"
                                    "E: SUBSYSTEM=usb\n"
                                    "E: DEVTYPE=usb_device\n"
                                    "E: DRIVER=usb\n"
                                    "E: BUSNUM=" +
                                    std::string(node + 8, 3) +
                                    "\n"
                                    "E: DEVNUM=" +
                                    std::string(node + 12, 3) +
                                    "\n"
                                    "E: DEVNAME=" +
                                    nodeName +
                                    "\n"
                                    "A: busnum=" +
                                    bus +
                                    "\\n\n"
                                    "A: devnum=" +
                                    std::to_string(address) +
                                    "\\n\n"
                                    "A: bConfigurationValue=1\\n\n"
                                    "A: speed=480\\n\n"
                                    "H: descriptors=" +
                                    Hex(device.descriptors) + "\n";
    GError* error = nullptr;
    // The message is copied before the GError is freed, since it lives inside it.
    if (!umockdev_testbed_add_from_string(m_testbed, description.c_str(), &error)) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot add " + device.sysname + ": " + message);
    }
    return nodeName;
}

void CUsbfsTestbed::Remove(const std::string& sysname)
{
    // The remove event goes out while the device is still in the emulated sysfs; only then is its
    // entry deleted.
    const std::string path = SysfsPath(sysname);
    umockdev_testbed_uevent(m_testbed, path.c_str(), "remove");
    umockdev_testbed_remove_device(m_testbed, path.c_str());
}

std::string CUsbfsTestbed::NodeFile(const std::string& node) const
{
    // The caller owns the returned root string, hence the copy and g_free.
    gchar* root = umockdev_testbed_get_root_dir(m_testbed);
    std::string file = std::string(root) + node;
    g_free(root);
    return file;
}

std::vector<uint8_t> CUsbfsTestbed::Descriptors(uint16_t vendorId, uint16_t productId,
                                                const std::vector<uint8_t>& interfaces)
{
    // bcdUSB 0x0200 and bcdDevice 0x0100 are stored low byte first; endpoint 0 takes 64-byte
    // packets, and the device has one configuration.
    std::vector<uint8_t> bytes = {18,
                                  1,
                                  0x00,
                                  0x02,
                                  0,
                                  0,
                                  0,
                                  64,
                                  Low(vendorId),
                                  High(vendorId),
                                  Low(productId),
                                  High(productId),
                                  0x00,
                                  0x01,
                                  1,
                                  2,
                                  3,
                                  1};
    uint8_t count = 0;
    // Walks the block by each descriptor's first byte, its length, counting type 4 (interface);
    // every length must be nonzero and every descriptor complete. One interface with two endpoints
    // is 9 + 7 + 7 = 23 bytes, giving count 1 and total 32.
    for (std::size_t at = 0; at < interfaces.size(); at += interfaces[at])
        count = static_cast<uint8_t>(count + (interfaces[at + 1] == 4 ? 1 : 0));
    const auto total = static_cast<uint16_t>(9 + interfaces.size());
    // Configuration value 1, no string, attributes 0x80, and 50 units of 2 mA.
    const std::vector<uint8_t> config = {9, 2, Low(total), High(total), count, 1, 0, 0x80, 50};
    bytes.insert(bytes.end(), config.begin(), config.end());
    bytes.insert(bytes.end(), interfaces.begin(), interfaces.end());
    return bytes;
}

std::vector<uint8_t> CUsbfsTestbed::Interface(uint8_t number, uint8_t interfaceClass,
                                              uint8_t endpoints)
{
    // Alternate setting 0, subclass and protocol 0, no string.
    return {9, 4, number, 0, endpoints, interfaceClass, 0, 0, 0};
}

std::vector<uint8_t> CUsbfsTestbed::Endpoint(uint8_t address, uint8_t type, uint16_t packetSize)
{
    // type is the attributes byte holding the transfer type; the polling interval is 1.
    return {7, 5, address, type, Low(packetSize), High(packetSize), 1};
}

}  // namespace Mirlo::Test
