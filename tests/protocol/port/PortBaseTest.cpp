/*
 * Checks the protocol table in CPortBase. Each protocol sits in the slot given by its protocol id,
 * and RegisterProtocol returns that slot or kNoSlot for null or out-of-range ids. A new port
 * reports the shared CProtocolDummy instance as registered and accepts frames for every id with
 * kPortOk. A later protocol with the same id replaces the earlier one, and unregistering only
 * removes the protocol still in the slot. Open, error and close notifications visit slots in
 * ascending id and survive a protocol removing itself. Error texts come from a fixed table for
 * codes 1 to 7 and from the derived port for other codes. A frame received inside another frame's
 * dispatch does not disturb the outer frame's header.
 */
#include "testkit/PortTestSupport.h"

#include "protocol/port/Crc16.h"
#include "protocol/port/ProtocolDummy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kesta::Port::Test {
namespace {

using Bytes = std::vector<uint8_t>;
using Log = std::vector<std::string>;

class PortBaseTest : public ::testing::Test {
protected:
    // A frame with an empty body for the given protocol id and message id.
    static Bytes Frame(uint32_t protocolId, uint32_t msgId)
    {
        // An 18-byte frame with the length field at 18 and the version bytes at zero. Only the low
        // byte of each id is stored, so ids are assumed to be under 256.
        Bytes frame = {0, 0, 0, 18, 0, 0, 0, static_cast<uint8_t>(protocolId),
                       0, 0, 0, 0,  0, 0, 0, static_cast<uint8_t>(msgId),
                       0, 0};
        // The CRC covers the 16 header bytes, since the body is empty.
        const uint16_t crc = Crc16(frame.data(), 16);
        frame[16] = static_cast<uint8_t>(crc >> 8);
        frame[17] = static_cast<uint8_t>(crc);
        return frame;
    }

    uint32_t Receive(const Bytes& frame)
    {
        CBitStreamI stream(frame.data(), static_cast<uint32_t>(frame.size() * 8));
        return port.OnFrame(stream);
    }

    CTestPort port;
    Log log;
};

TEST_F(PortBaseTest, NewPortDropsFramesForEveryProtocolId)
{
    for (uint32_t id = 0; id < CPortBase::kProtocolSlots; ++id)
        EXPECT_EQ(Receive(Frame(id, 1)), kPortOk) << id;
    // The dummy instance counts as registered on a port that has had no registration.
    EXPECT_TRUE(port.IsRegistered(&CProtocolDummy::Instance()));
}

TEST_F(PortBaseTest, RoutesByProtocolIdUntilUnregistered)
{
    CRecordingProtocol it(&port, 2, 3, &log);
    CRecordingProtocol ui(&port, 6, 1, &log);
    // The returned slot equals the protocol id.
    EXPECT_EQ(port.RegisterProtocol(&it), 2u);
    EXPECT_EQ(port.RegisterProtocol(&ui), 6u);

    Receive(Frame(2, 5));
    Receive(Frame(6, 1));
    // Id 7 has no registered protocol, so this frame leaves nothing in the log.
    Receive(Frame(7, 1));
    port.UnregisterProtocol(&it);
    // After unregistering, a frame for id 2 is dropped rather than sent to the old protocol.
    Receive(Frame(2, 9));

    EXPECT_EQ(log, (Log{"2: Dispatch msg 5", "6: Dispatch msg 1"}));
    EXPECT_FALSE(port.IsRegistered(&it));
    EXPECT_TRUE(port.IsRegistered(&ui));
    EXPECT_FALSE(port.IsRegistered(nullptr));
}

TEST_F(PortBaseTest, ReplacedProtocolCannotEvictItsSuccessor)
{
    CRecordingProtocol first(&port, 2, 0, &log);
    CRecordingProtocol second(&port, 2, 4, &log);
    port.RegisterProtocol(&first);
    port.RegisterProtocol(&second);
    // First no longer owns slot 2, so this call must leave second in place.
    port.UnregisterProtocol(&first);
    Receive(Frame(2, 0));
    EXPECT_EQ(log, (Log{"2: Dispatch msg 0"}));
    EXPECT_EQ(second.received.size(), 1u);
    EXPECT_FALSE(port.IsRegistered(&first));
}

TEST_F(PortBaseTest, RefusesProtocolsOutsideTheTable)
{
    CRecordingProtocol stray(&port, 16, 0, &log);
    EXPECT_EQ(port.RegisterProtocol(&stray), CPortBase::kNoSlot);
    EXPECT_EQ(port.RegisterProtocol(nullptr), CPortBase::kNoSlot);
    port.UnregisterProtocol(&stray);
    port.UnregisterProtocol(nullptr);
    EXPECT_FALSE(port.IsRegistered(&stray));
    // Neither refused registration left anything behind for the notification to reach.
    port.NotifyOpen();
    EXPECT_TRUE(log.empty());
}

TEST_F(PortBaseTest, NotificationsReachEverySlotOnceInSlotOrder)
{
    CRecordingProtocol ctrl(&port, 7, 0, &log);
    CRecordingProtocol it(&port, 2, 0, &log);
    CRecordingProtocol last(&port, 15, 0, &log);
    // Registered in the order 7, 2, 15, but the log below is in slot order. Each event reaches all
    // slots before the next one starts.
    port.RegisterProtocol(&ctrl);
    port.RegisterProtocol(&it);
    port.RegisterProtocol(&last);

    port.NotifyOpen();
    port.NotifyError(PortError{kPortCrcError, 0});
    port.NotifyClose();
    EXPECT_EQ(log, (Log{"2: Open", "7: Open", "15: Open", "2: Error 2", "7: Error 2", "15: Error 2",
                        "2: Close", "7: Close", "15: Close"}));
}

TEST_F(PortBaseTest, ProtocolMayUnregisterItselfDuringANotification)
{
    class CLeaving : public CRecordingProtocol {
    public:
        using CRecordingProtocol::CRecordingProtocol;
        void OnPortClose() override
        {
            CRecordingProtocol::OnPortClose();
            // Removes its own slot while the port is still walking the table.
            GetPort()->UnregisterProtocol(this);
        }
    };
    CLeaving leaving(&port, 2, 0, &log);
    CRecordingProtocol staying(&port, 6, 1, &log);
    port.RegisterProtocol(&leaving);
    port.RegisterProtocol(&staying);
    port.NotifyClose();
    // The protocol in the later slot is still notified after the earlier one has left.
    EXPECT_EQ(log, (Log{"2: Close", "6: Close"}));
    EXPECT_FALSE(port.IsRegistered(&leaving));
}

TEST_F(PortBaseTest, ErrorTextsComeFromTheTableOrTheDerivedPort)
{
    struct Case {
        uint32_t code;
        std::string text;
    };
    const Case cases[] = {
        {1, "Port failure"},          {2, "Message CRC error"},     {3, "Buffer size error"},
        {4, "Unknown protocol"},      {5, "Unregistered protocol"}, {6, "Send failed"},
        {7, "Unknown message"},       {0, "transport error 0/0"},   {8, "transport error 8/0"},
        {13, "transport error 13/5"},
    };
    CRecordingProtocol protocol(&port, 7, 0, &log);
    for (const Case& c : cases) {
        const PortError error{c.code, c.code == 13 ? 5u : 0u};
        EXPECT_EQ(port.GetErrorText(error), c.text);
        // The protocol returns the same text as its port for every code.
        EXPECT_EQ(protocol.GetErrorText(error), c.text);
    }
}

TEST_F(PortBaseTest, HeaderOfTheFrameIsCurrentOnlyDuringItsDispatch)
{
    // Answers inside its handler the way an instant peer would: a nested frame for another
    // protocol arrives before the outer handler returns.
    class CNesting : public CRecordingProtocol {
    public:
        CNesting(CTestPort& port, Log* log) : CRecordingProtocol(&port, 7, 0, log), m_port(port) {}
        void Dispatch(CBitStreamI& stream, const MsgHeader& header) override
        {
            CRecordingProtocol::Dispatch(stream, header);
            const Bytes reply = Frame(6, 3);
            CBitStreamI replyStream(reply.data(), static_cast<uint32_t>(reply.size() * 8));
            // The nested frame for id 6 is dispatched before the outer handler returns.
            m_port.OnFrame(replyStream);
            CTestMessage again(*this);
            // Reading the outer stream again after the nested dispatch must still give the outer
            // frame's message id.
            again.Read(stream);
            outerMsgIdAfterNesting = again.header.msgId;
        }
        uint32_t outerMsgIdAfterNesting = 0;

    private:
        CTestPort& m_port;
    };
    CNesting ctrl(port, &log);
    CRecordingProtocol ui(&port, 6, 1, &log);
    port.RegisterProtocol(&ctrl);
    port.RegisterProtocol(&ui);
    EXPECT_EQ(Receive(Frame(7, 1)), kPortOk);
    EXPECT_EQ(log, (Log{"7: Dispatch msg 1", "6: Dispatch msg 3"}));
    // Message id 1 is the outer frame's; the nested frame's 3 did not replace it.
    EXPECT_EQ(ctrl.outerMsgIdAfterNesting, 1u);
}

}  // namespace
}  // namespace Kesta::Port::Test
