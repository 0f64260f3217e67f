// What the instrument shows the bus, and how a reboot changes it.
#include "sim/lumaro/UsbIdentity.h"
#include "tests/sim/ScriptedHost.h"
#include "usb/ids/DeviceIds.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using SimTest::CScriptedHost;
using SimTest::Outcome;

// Builds a USB string descriptor from the given header bytes, followed by each character and a
// zero byte (UTF-16LE). For example, Utf16({14, 3}, "Lumaro") is 2 + 6 * 2 = 14 bytes, which
// matches its length byte.
Bytes Utf16(std::initializer_list<uint8_t> header, const char* text)
{
    Bytes bytes(header);
    for (; *text != '\0'; ++text)
        bytes.insert(bytes.end(), {static_cast<uint8_t>(*text), 0});
    return bytes;
}

TEST(SimIdentityTest, DescriptorsAndVendorRequestsDescribeTheLumaro)
{
    CScriptedHost host;
    // All descriptors and vendor answers below are computed from this one identity snapshot.
    const Sim::UsbIdentity identity = host.instrument.GetIdentity();

    const auto device = Sim::DeviceDescriptor(identity);
    EXPECT_EQ(Bytes(device.begin(), device.end()),
              (Bytes{18, 1, 0x00, 0x02, 0, 0, 0, 64,  // USB 2.0, packet size 64
                     0x09, 0x12, 0x0A, 0x00,          // vendor and product id
                     0x00, 0x01, 1, 2, 3, 1}));       // release, strings, configurations
    // These compile-time checks tie the descriptor bytes 0x09, 0x12 and 0x0A, 0x00 to the shared
    // id constants, least significant byte first.
    static_assert(Mirlo::USB::Ids::kVendorId == 0x1209);
    static_assert(Mirlo::USB::Ids::kLumaroProductId == 0x000A);

    // String index 0 carries the language id list, here 0x0409 written little-endian, and index 4
    // has no string.
    EXPECT_EQ(Sim::StringDescriptor(identity, 0), (Bytes{4, 3, 0x09, 0x04}));
    EXPECT_EQ(Sim::StringDescriptor(identity, 1), Utf16({14, 3}, "Tevora"));
    EXPECT_EQ(Sim::StringDescriptor(identity, 2), Utf16({14, 3}, "Lumaro"));
    // The 8-character serial gives 2 + 16 = 18 bytes.
    EXPECT_EQ(Sim::StringDescriptor(identity, 3), Utf16({18, 3}, "20417003"));
    EXPECT_EQ(Sim::StringDescriptor(identity, 4), std::nullopt);

    // Vendor value, hardware revision, run mode, build type, OS 1.60 build 2900; message size.
    const std::optional<Bytes> answers[] = {Bytes{1, 0},  Bytes{3, 0},   Bytes{0, 0},
                                            Bytes{0, 0},  Bytes{160, 0}, Bytes{0x54, 0x0B},
                                            std::nullopt, std::nullopt,  Bytes{0x00, 0xC0, 0, 0},
                                            std::nullopt};
    // Requests 0 to 9 are checked in order, and nullopt means the request is not answered; request
    // 8's bytes 0x00, 0xC0, 0, 0 read little-endian as 49,152, and request 5's 0x54, 0x0B as 2900.
    for (uint8_t request = 0; request < std::size(answers); ++request)
        EXPECT_EQ(Sim::VendorRequest(identity, request), answers[request]) << int{request};
}

TEST(SimIdentityTest, ControlTransfersAnswerDescriptorsAndVendorRequestsCutToLength)
{
    CScriptedHost host;
    const Sim::UsbIdentity identity = host.instrument.GetIdentity();
    struct Case {
        Sim::SetupPacket setup;
        std::optional<Bytes> answer;
    };
    // Setup fields are request type, request, value, index and length; each answer is cut to the
    // length asked for, as the 8-byte device descriptor and the 3-byte message size show. A value
    // of 0x0100 asks for descriptor type 1, and 0x0302 asks for string 2.
    const Case cases[] = {
        {{0x80, 6, 0x0100, 0, 8}, Bytes{18, 1, 0x00, 0x02, 0, 0, 0, 64}},
        {{0x80, 6, 0x0302, 0x0409, 255}, Utf16({14, 3}, "Lumaro")},
        {{0x80, 6, 0x0200, 0, 255}, std::nullopt},  // no configuration descriptor here
        {{0xC0, 8, 0, 0, 4}, Bytes{0x00, 0xC0, 0, 0}},
        {{0xC0, 8, 0, 0, 3}, Bytes{0x00, 0xC0, 0}},
        {{0xC0, 5, 0, 0, 2}, Bytes{0x54, 0x0B}},
        {{0xC1, 9, 0, 0, 2}, std::nullopt},  // the older drivers' interface request
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sim::ControlIn(identity, c.setup), c.answer)
            << int{c.setup.requestType} << " " << int{c.setup.request};
}

TEST(SimIdentityTest, RebootReopensThePortWithTheNewDeviceRecord)
{
    CScriptedHost host;
    // Connect opens the port, and the device record is then read from what the instrument exposes.
    ASSERT_EQ(host.Connect(), Outcome{});
    auto device = host.port.GetDeviceInfo();
    EXPECT_EQ(device.vendorId, Mirlo::USB::Ids::kVendorId);
    EXPECT_EQ(device.productId, Mirlo::USB::Ids::kLumaroProductId);
    EXPECT_EQ(device.productName, "Lumaro");
    EXPECT_EQ(device.manufacturer, "Tevora");
    EXPECT_EQ(device.serialNumber, "20417003");
    // 49,152 is the value that vendor request 8 answered.
    EXPECT_EQ(device.maxMessageSize, 49'152u);
    EXPECT_EQ(device.hardwareRevision, 3);
    EXPECT_EQ(device.runMode, 0);
    EXPECT_EQ(device.firmwareVersion, 160);
    EXPECT_EQ(device.firmwareBuild, 2900);

    ASSERT_EQ(host.EnterUpdateMode(), Outcome{});
    // Entering update mode reboots the instrument, so the ctrl endpoint sees one close and a
    // second open.
    EXPECT_EQ(host.ctrl.closes, 1);
    EXPECT_EQ(host.ctrl.opens, 2);
    EXPECT_EQ(host.instrument.GetRebootCount(), 1u);
    device = host.port.GetDeviceInfo();
    // The reopened record reports run mode 4 where it reported 0 before.
    EXPECT_EQ(device.runMode, 4);
    EXPECT_EQ(device.firmwareVersion, 52);  // the update firmware's
    EXPECT_EQ(device.firmwareBuild, 108);
    // The message size stays the same across the reboot.
    EXPECT_EQ(host.port.GetMaxMessageSize(), 49'152u);
}

}  // namespace
