/*
 * Tests the smaller USB pieces on their own: the path list with its per-entry class, the device
 * class table's driver-event rule, the descriptor and integer parsers, the wake frame, and the
 * write sequence numbering. CFramingPort and CCtrlSender give the Ctrl message writers a port and
 * a protocol to write through. This lets WrittenByCtrl lay out real messages with nothing sent,
 * and the wake frame is compared against them.
 */
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/ctrl/VersionMessages.h"
#include "protocol/port/PortUSBBase.h"
#include "protocol/port/ProtocolBase.h"
#include "usb/DeviceAnswers.h"
#include "usb/USBDeviceClasses.h"
#include "usb/USBDeviceDriverList.h"
#include "usb/WakeFrame.h"
#include "usb/WriteSequence.h"
#include "usb/ids/DeviceIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Mirlo::USB;
namespace Ids = Mirlo::USB::Ids;

// Collects paths by index from 0 up to Count(), in the order the list keeps them.
std::vector<std::string> Paths(const CUSBDeviceDriverList& list)
{
    std::vector<std::string> paths;
    for (uint16_t index = 0; index < list.Count(); ++index)
        paths.push_back(list.GetPath(index));
    return paths;
}

TEST(USBDeviceDriverList, FindsRemovesAndClassifiesByExactPath)
{
    CUSBDeviceDriverList list;
    // IndexOf answers 0 both for the first entry and for a missing path, so only Contains tells
    // the two apart.
    EXPECT_EQ(list.IndexOf("usb-1"), 0) << "an empty list answers 0";
    EXPECT_FALSE(list.Contains("usb-1"));

    // The duplicate "usb-1" is kept as a second entry rather than merged.
    for (const char* path : {"usb-1", "usb-2", "usb-1"})
        list.Add(path);
    EXPECT_EQ(list.GetGuid(0), "") << "a path comes in without a class";
    list.SetGuid(1, std::string(Ids::kWinUsbInterfaceClass));
    EXPECT_EQ(list.GetGuid(1), Ids::kWinUsbInterfaceClass);

    EXPECT_EQ(list.IndexOf("usb-2"), 1);
    EXPECT_EQ(list.IndexOf("usb-3"), 0) << "a path that is not there also answers 0";
    EXPECT_FALSE(list.Contains("USB-2")) << "paths compare case-sensitively";
    EXPECT_FALSE(list.Contains("usb-"));

    // Only the first matching entry goes, so the later duplicate stays behind "usb-2"; removing an
    // unknown path changes nothing.
    list.Remove("usb-1");
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"usb-2", "usb-1"})) << "the first goes";
    list.Remove("usb-9");
    EXPECT_EQ(list.Count(), 2);

    // SetGuid and GetGuid ignore an index past Count(), and GetPath returns an empty string for
    // it.
    list.SetGuid(7, "ignored");
    EXPECT_EQ(list.GetGuid(7), "") << "an index beyond the list reads and writes nothing";
    EXPECT_EQ(list.GetPath(7), "");
}

TEST(USBDeviceClasses, DriverEventsFollowTheProductUnlessTheClassNeverSignals)
{
    struct Case {
        std::string_view interfaceClass;
        int productId;
        bool expected;
    };
    // The WinUSB class with the Lumaro product and Quorra with product 2 use driver events, while
    // Quorra with product 5 does not; the generic, trace and Vessit classes answer false for every
    // product listed.
    const Case cases[] = {
        {Ids::kWinUsbInterfaceClass, Ids::kLumaroProductId, true},
        {Ids::kGenericDriverInterfaceClass, 3, false},
        {Ids::kGenericTraceInterfaceClass, 4, false},
        {Ids::kQuorraInterfaceClass, 5, false},
        {Ids::kQuorraInterfaceClass, 2, true},
        {Ids::kVessitInterfaceClass, 1, false},
        {Ids::kVessitInterfaceClass, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interfaceClass) + " product " + std::to_string(c.productId));
        const USBDeviceClass* deviceClass = FindDeviceClass(c.interfaceClass);
        ASSERT_NE(deviceClass, nullptr);
        EXPECT_EQ(UsesDriverEvents(*deviceClass, c.productId), c.expected);
    }
    // A class not in the table gives null rather than a default entry, which is why the loop
    // asserts before dereferencing.
    EXPECT_EQ(FindDeviceClass("{00000000-0000-0000-0000-000000000000}"), nullptr);
    EXPECT_EQ(kDeviceClasses[0].ioPath, IOPath::WinUSB) << "the instrument's class comes first";
}

TEST(DeviceAnswers, AcceptOnlyAnswersOfTheirShape)
{
    // An 18-byte USB device descriptor with little-endian ids, so the bytes 0x09, 0x12 give vendor
    // 0x1209; bytes 14 to 16 hold the string indexes 1, 2 and 3.
    const std::vector<uint8_t> descriptor = {18,   1,    0x00, 0x02, 0,    0, 0, 64, 0x09,
                                             0x12, 0x0A, 0x00, 0x00, 0x01, 1, 2, 3,  1};
    const auto parsed = Answers::ParseDeviceDescriptor(descriptor);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->vendorId, 0x1209);
    EXPECT_EQ(parsed->productId, 0x000A);
    EXPECT_EQ(parsed->manufacturerIndex, 1);
    EXPECT_EQ(parsed->productIndex, 2);
    EXPECT_EQ(parsed->serialNumberIndex, 3);
    // Only exactly 18 bytes are accepted: one byte short or one extra is rejected.
    EXPECT_FALSE(Answers::ParseDeviceDescriptor(std::span(descriptor).first(17)));
    auto longer = descriptor;
    longer.push_back(0);
    EXPECT_FALSE(Answers::ParseDeviceDescriptor(longer));

    struct StringCase {
        const char* name;
        std::vector<uint8_t> answer;
        std::optional<std::string> text;
    };
    // Text is UTF-16LE after a two-byte header; the first byte must equal the answer's size, the
    // text bytes must be even in count, and a header with no text is rejected rather than read as
    // empty. Parsed text also goes through ShownDeviceText.
    const StringCase strings[] = {
        {"ASCII", {8, 3, 'L', 0, 'u', 0, 'm', 0}, "Lum"},
        {"beyond Latin-1", {6, 3, 0xE9, 0x00, 0xAC, 0x20}, "\xC3\xA9\xE2\x82\xAC"},
        {"surrogate pair", {6, 3, 0x3C, 0xD8, 0xB9, 0xDF}, "\xF0\x9F\x8E\xB9"},
        {"header only", {2, 3}, std::nullopt},
        {"length byte disagrees", {6, 3, 'L', 0}, std::nullopt},
        {"odd count", {5, 3, 'L', 0, 'u'}, std::nullopt},
        // What the window and the session log could not show as it is (ShownDeviceText).
        {"a right-to-left override", {8, 3, 'L', 0, 0x2E, 0x20, 'u', 0}, "L\uFFFDu"},
        {"a line break", {8, 3, 'L', 0, '\n', 0, 'u', 0}, "L\uFFFDu"},
    };
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Answers::ParseStringDescriptor(c.answer), c.text);
    }

    // Little-endian with exact width: 00 C0 00 00 gives 0xC000 = 49,152 and C0 00 gives 0x00C0,
    // while three bytes for a u32 or four for a u16 give nothing.
    const std::vector<uint8_t> four = {0x00, 0xC0, 0x00, 0x00};
    EXPECT_EQ(Answers::ParseU32(four), 49'152u);
    EXPECT_FALSE(Answers::ParseU32(std::span(four).first(3)));
    EXPECT_EQ(Answers::ParseU16(std::span(four).subspan(1, 2)), 0x00C0);
    EXPECT_FALSE(Answers::ParseU16(four));
}

TEST(WakeFrame, IsTheCtrlVersionQuery)
{
    // Pins the wake frame byte for byte; the later test ties the same bytes to the Ctrl writer's
    // output.
    const WakeFrame wake;
    const std::vector<uint8_t> query = {0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x07, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x47, 0xD3};
    EXPECT_EQ(std::vector<uint8_t>(wake.Data(), wake.Data() + wake.Size()), query);
}

// Lays Ctrl messages out as on the USB pipe, and carries none.
class CFramingPort final : public Kesta::Port::CPortUSBBase {
public:
    // Nothing is carried: these overrides only satisfy the port interface so that a protocol can
    // frame messages over it.
    uint32_t SendSync(Kesta::Port::CProtocolBase*, Kesta::CBitStreamO&) override { return 1; }
    uint32_t Send(Kesta::Port::CProtocolBase*, Kesta::CBitStreamO&) override
    {
        return kSendFailure;
    }
    uint32_t GetMaxMessageSize() const override { return 0; }
    std::string GetPortErrorText(const Kesta::Port::PortError&) const override { return {}; }
};

// Stamps the Ctrl protocol's id and version into the header; it never receives.
class CCtrlSender final : public Kesta::Port::CProtocolBase {
public:
    // Passes the Ctrl version to the base, so headers written through this sender carry it
    // alongside the id from GetProtocolId.
    explicit CCtrlSender(Kesta::Port::CPortBase* port)
        : CProtocolBase(port, Kesta::Protocol::Ctrl::CCtrlBase::kVersion)
    {
    }

    void Dispatch(Kesta::CBitStreamI&, const Kesta::Port::MsgHeader&) override {}
    uint32_t GetProtocolId() const override
    {
        return Kesta::Protocol::Ctrl::CCtrlBase::kProtocolId;
    }
};

template <typename Message>
std::vector<uint8_t> WrittenByCtrl()
{
    CFramingPort port;
    CCtrlSender ctrl(&port);
    // The stream is sized in bits, hence the factor 8 over the 8192-byte buffer.
    std::vector<uint8_t> buffer(8192);
    Kesta::CBitStreamO stream(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
    Message message(ctrl);
    // Write returns the bytes it used, so the buffer is cut to exactly the message.
    buffer.resize(message.Write(stream));
    return buffer;
}

TEST(WakeFrame, HoldsWhatTheCtrlWriterWritesAndKnowsItsReply)
{
    const std::vector<uint8_t> query = WrittenByCtrl<Kesta::Protocol::Ctrl::CQryVersion>();
    EXPECT_EQ(std::vector<uint8_t>(WakeFrame::kFrame.begin(), WakeFrame::kFrame.end()), query);

    // IsAnswer accepts the version reply but neither the query itself nor the version-spec reply,
    // so it checks which message it is, not just the protocol.
    EXPECT_TRUE(WakeFrame::IsAnswer(WrittenByCtrl<Kesta::Protocol::Ctrl::CRpyVersion>()));
    EXPECT_FALSE(WakeFrame::IsAnswer(query));
    EXPECT_FALSE(WakeFrame::IsAnswer(WrittenByCtrl<Kesta::Protocol::Ctrl::CRpyVersionSpec>()));
}

TEST(WriteSequence, CountsFromZeroThenNumbersEveryWriteZeroOnceExhausted)
{
    CWriteSequence fresh;
    EXPECT_EQ(fresh.Next(), 0);
    EXPECT_EQ(fresh.Next(), 1);

    // Starting two below kExhausted yields 2,147,483,644 and 2,147,483,645, so kExhausted is
    // 2,147,483,646; once it is reached, every later Next returns 0.
    CWriteSequence late(CWriteSequence::kExhausted - 2);
    EXPECT_EQ(late.Next(), 2'147'483'644);
    EXPECT_EQ(late.Next(), 2'147'483'645);
    EXPECT_EQ(late.Next(), 0);
    EXPECT_EQ(late.Next(), 0);
}

TEST(WriteSequence, GivesEveryThreadItsOwnNumbers)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 1000;
    CWriteSequence sequence;
    std::vector<std::vector<int32_t>> taken(kThreads);
    {
        // The jthreads join when this block ends, so every vector is complete before it is read;
        // each thread pushes only into its own vector.
        std::vector<std::jthread> threads;
        for (auto& numbers : taken)
            threads.emplace_back([&sequence, &numbers] {
                for (int i = 0; i < kEach; ++i)
                    numbers.push_back(sequence.Next());
            });
    }
    std::set<int32_t> all;
    for (const auto& numbers : taken)
        all.insert(numbers.begin(), numbers.end());
    // 4,000 distinct numbers with 3,999 as the largest means the threads shared one run from 0,
    // with no gaps and no duplicates.
    EXPECT_EQ(all.size(), size_t{kThreads * kEach});
    EXPECT_EQ(*all.rbegin(), kThreads * kEach - 1);
}

}  // namespace
