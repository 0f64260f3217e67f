/*
 * Checks the in-memory instrument port that other tests use in place of the USB port. A logging
 * protocol records each callback the port makes to it as a string, so each test compares one
 * vector against the expected order of events. Opens, frames, errors, closes and send completions
 * are queued and reach the protocols only when the event loop is pumped. A failed or oversized
 * send is reported inside the call instead. Sent frames are kept on the port and also passed to an
 * optional hook.
 */
#include "testkit/EventLoop.h"
#include "tests/support/Frames.h"
#include "tests/support/TestInstrumentPort.h"

#include "protocol/port/PortBase.h"
#include "protocol/port/ProtocolBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The engine and the simulated instrument rely on the test port behaving as the USB port does.

namespace {

using Mirlo::Test::CTestInstrumentPort;
using Mirlo::Test::PumpEventsUntilIdle;
using Mirlo::USB::CUSBDeviceInfo;

// The protocol under test for the port: the public log and buffer let each test inspect what the
// port did to it.
class CLoggingProtocol : public Kesta::Port::CProtocolBase {
public:
    // The 3 given to the base is the same value SendEmptyFrame passes to MakeFrame as the frame
    // version.
    CLoggingProtocol(Kesta::Port::CPortBase& port, uint32_t id) : CProtocolBase(&port, 3), m_id(id)
    {
    }
    // Unregisters because the port, declared before its protocols in every test, outlives them and
    // must hold no pointer to a destroyed one.
    ~CLoggingProtocol() override { GetPort()->UnregisterProtocol(this); }

    void Dispatch(Kesta::CBitStreamI&, const Kesta::Port::MsgHeader& header) override
    {
        // Only the message id is logged; the body is not read.
        log.push_back("frame " + std::to_string(header.msgId));
    }
    void OnPortOpen() override { log.push_back("open"); }
    void OnPortClose() override { log.push_back("close"); }
    void OnError(const Kesta::Port::PortError& error) override
    {
        // Logs only the first field of PortError: the tests expect 3 for a frame failing the
        // length check and 6 for one longer than the largest frame.
        log.push_back("error " + std::to_string(error.code));
    }
    // The sequence is the number Send returned for that frame.
    void OnSent(uint32_t sequence) override { log.push_back("sent " + std::to_string(sequence)); }
    uint32_t GetProtocolId() const override { return m_id; }

    // Returns Send's sequence number, or CPortBase::kSendFailure when the port refuses the frame.
    uint32_t SendEmptyFrame()
    {
        const std::vector<uint8_t> frame = Mirlo::Test::MakeFrame(m_id, 3, 1);
        // The stream is built over the member buffer, so the bytes stay alive as long as the
        // protocol does.
        buffer.assign(frame.begin(), frame.end());
        Kesta::CBitStreamO stream(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
        // Places the position after the last bit, so the prebuilt frame counts as already written.
        stream.Seek(stream.GetBitSize());
        return Send(stream);
    }

    std::vector<std::string> log;
    std::vector<uint8_t> buffer;

private:
    uint32_t m_id;
};

TEST(TestInstrumentPort, DeliversTheDeviceThroughTheEventLoopAsTheUSBPortDoes)
{
    CUSBDeviceInfo device(2);
    device.maxMessageSize = 1024;
    device.productName = "Lumaro";
    CTestInstrumentPort port(device);
    CLoggingProtocol protocol(port, 9);
    port.RegisterProtocol(&protocol);

    // Before an open the port reports no device and a zero message size.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetDeviceInfo(), CUSBDeviceInfo::Empty());
    EXPECT_EQ(port.GetMaxMessageSize(), 0u);

    port.DeliverOpen();
    EXPECT_TRUE(protocol.log.empty());  // nothing before the loop runs
    // Pumping delivers the queued open, which fills in the device and its message size.
    ASSERT_TRUE(PumpEventsUntilIdle());
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.GetDeviceInfo(), device);
    EXPECT_EQ(port.GetMaxMessageSize(), 1024u);

    CLoggingProtocol late(port, 10);  // registered on an open port: told at once
    port.RegisterProtocol(&late);
    EXPECT_EQ(late.log, std::vector<std::string>{"open"});

    port.DeliverFrame(Mirlo::Test::MakeFrame(10, 3, 4));
    port.DeliverFrame({0, 0, 0, 5, 0});  // fails the length check
    // Queued events keep their order: the length failure's error 3 is logged before this error 14.
    port.DeliverError({14, 0});
    port.DeliverClose();
    ASSERT_TRUE(PumpEventsUntilIdle());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetDeviceInfo(), CUSBDeviceInfo::Empty());
    EXPECT_EQ(port.GetMaxMessageSize(), 1024u);  // the last device's
    EXPECT_EQ(late.log,
              (std::vector<std::string>{"open", "frame 4", "error 3", "error 14", "close"}));
}

TEST(TestInstrumentPort, RecordsSendsAndCompletesThemForRegisteredSendersOnly)
{
    CTestInstrumentPort port;
    CLoggingProtocol stays(port, 9);
    CLoggingProtocol leaves(port, 10);
    port.RegisterProtocol(&stays);
    port.RegisterProtocol(&leaves);
    std::vector<uint32_t> hooked;
    port.SetSendHook(
        [&](const Mirlo::Test::SentFrame& frame) { hooked.push_back(frame.protocolId); });

    // Sequence numbers count across every protocol on the port, not per protocol, giving 1, 2, 3.
    EXPECT_EQ(stays.SendEmptyFrame(), 1u);
    EXPECT_EQ(leaves.SendEmptyFrame(), 2u);
    EXPECT_EQ(stays.SendEmptyFrame(), 3u);
    port.UnregisterProtocol(&leaves);  // before its completion arrives
    EXPECT_TRUE(stays.log.empty());    // completions come through the loop
    ASSERT_TRUE(PumpEventsUntilIdle());

    EXPECT_EQ(stays.log, (std::vector<std::string>{"sent 1", "sent 3"}));
    EXPECT_TRUE(leaves.log.empty());
    // The hook and the record both see all three sends, including the one whose sender left before
    // its completion.
    EXPECT_EQ(hooked, (std::vector<uint32_t>{9, 10, 9}));
    ASSERT_EQ(port.GetSentFrames().size(), 3u);
    EXPECT_EQ(port.GetSentFrames()[1].bytes, Mirlo::Test::MakeFrame(10, 3, 1));
    EXPECT_EQ(port.GetSentFrames()[1].sender, &leaves);
    EXPECT_FALSE(port.GetSentFrames()[1].sync);

    // A broken transfer: the protocols hear of it at once and nothing is recorded.
    port.SetSendFailure(Kesta::Port::PortError{20, 8});
    EXPECT_EQ(stays.SendEmptyFrame(), Kesta::Port::CPortBase::kSendFailure);
    EXPECT_EQ(stays.log.back(), "error 20");
    EXPECT_EQ(port.GetSentFrames().size(), 3u);
    EXPECT_EQ(hooked.size(), 3u);
}

// Without a limit of its own it writes frames of any size; given one, as the USB port's transport
// has, it refuses longer frames as a broken transfer.
TEST(TestInstrumentPort, RefusesFramesLongerThanItsLargestFrame)
{
    CTestInstrumentPort port;
    CLoggingProtocol sender(port, 9);
    port.RegisterProtocol(&sender);
    // With no limit set the largest frame is UINT32_MAX, so a frame of any size passes.
    EXPECT_EQ(port.GetLargestFrame(), UINT32_MAX);
    const uint32_t frameSize = static_cast<uint32_t>(Mirlo::Test::MakeFrame(9, 3, 1).size());

    // A limit equal to the frame's size still lets it through: only longer frames are refused.
    port.SetLargestFrame(frameSize);
    EXPECT_EQ(port.GetLargestFrame(), frameSize);
    EXPECT_EQ(sender.SendEmptyFrame(), 1u);
    EXPECT_EQ(port.GetSentFrames().size(), 1u);

    port.SetLargestFrame(frameSize - 1);
    // One byte under the frame's size: refused inside the call with error code 6, and not
    // recorded.
    EXPECT_EQ(sender.SendEmptyFrame(), Kesta::Port::CPortBase::kSendFailure);
    EXPECT_EQ(sender.log, std::vector<std::string>{"error 6"});
    EXPECT_EQ(port.GetSentFrames().size(), 1u);
}

}  // namespace
