/*
 * Checks framing in the port layer. A frame holds its own total length, then the protocol id,
 * version and message id, each as four big-endian bytes. The body follows, and last comes a CRC-16
 * over everything before it, high byte first. The incoming checks run in this order: length
 * against the bytes received, then the CRC, then the protocol id. An id outside the table is an
 * error, while an id with no registered protocol is dropped. Only then is the frame dispatched to
 * the protocol's handler. Going out, a message writes the frame into a bit stream and the protocol
 * sends it. A stream that overran, or a protocol without a port, gives kSendFailure.
 */
#include "testkit/PortTestSupport.h"

#include "protocol/port/Crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kesta::Port::Test {
namespace {

using Bytes = std::vector<uint8_t>;

struct WorkedFrame {
    const char* name;
    uint32_t protocolId, version, msgId;
    Bytes body;
    Bytes wire;
};

// Each wire is 16 header bytes, then the body, then two CRC bytes. The length byte is 0x12 (18)
// with an empty body and 0x13 (19) with one body byte.
const WorkedFrame kWorkedFrames[] = {
    {"Ctrl CQryVersion",
     7,
     0,
     0,
     {},
     {0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x47, 0xD3}},
    {"UI CReqBegin",
     6,
     1,
     0,
     {},
     {0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x00, 0x06, 0xA1}},
    {"Ctrl CReqReboot mode 4",
     7,
     0,
     4,
     {0x04},
     {0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x04, 0x04, 0x1C, 0x02}},
};

class FrameTest : public ::testing::Test {
protected:
    // Hands exactly these bytes to the port, as one received transfer, in a block of their size.
    uint32_t Receive(const Bytes& frame)
    {
        // The copy holds no spare capacity, which a caller's vector can have (for example after
        // push_back), so any read past the end reaches the end of the heap block.
        const Bytes exact(frame);
        CBitStreamI stream(exact.data(), static_cast<uint32_t>(exact.size() * 8));
        return port.OnFrame(stream);
    }

    std::string ReceiveText(const Bytes& frame)
    {
        const uint32_t code = Receive(frame);
        // Codes other than kPortOk get the port's text, with a detail of 0.
        return code == kPortOk ? "ok" : port.GetErrorText(PortError{code, 0});
    }

    static Bytes WithCrc(Bytes frame)
    {
        // The CRC covers every byte but the last two, which are assumed to be present and are
        // overwritten.
        const uint16_t crc = Crc16(frame.data(), frame.size() - 2);
        frame[frame.size() - 2] = static_cast<uint8_t>(crc >> 8);
        frame[frame.size() - 1] = static_cast<uint8_t>(crc);
        return frame;
    }

    CTestPort port;
};

TEST_F(FrameTest, MessagesWriteTheWorkedFrames)
{
    for (const WorkedFrame& f : kWorkedFrames) {
        SCOPED_TRACE(f.name);
        // The protocol is never registered here, since writing and sending a frame do not go
        // through the routing table.
        CRecordingProtocol protocol(&port, f.protocolId, f.version, nullptr);
        CTestMessage message(protocol, f.msgId, f.body);
        Bytes buffer(64, 0xEE);
        CBitStreamO stream(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
        const uint32_t length = message.Write(stream);

        EXPECT_EQ(length, f.wire.size());
        // Only the first length bytes are compared; the 0xEE bytes after them are left over from
        // the buffer fill.
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), f.wire);
        EXPECT_FALSE(message.sevenBitReported);
        EXPECT_FALSE(stream.HasOverrun());

        EXPECT_EQ(protocol.Send(stream), 1u);
        ASSERT_EQ(port.sent.size(), 1u);
        // The port must receive exactly the written frame bytes, with nothing trimmed or added.
        EXPECT_EQ(port.sent.back(), f.wire);
        port.sent.clear();
    }
}

TEST_F(FrameTest, WorkedFramesDecodeAndReachTheirProtocol)
{
    for (const WorkedFrame& f : kWorkedFrames) {
        SCOPED_TRACE(f.name);
        CRecordingProtocol protocol(&port, f.protocolId, f.version, nullptr);
        // The protocol is registered only around this receive and unregistered before it leaves
        // scope, so the port never keeps a pointer to it.
        port.RegisterProtocol(&protocol);
        EXPECT_EQ(Receive(f.wire), kPortOk);
        port.UnregisterProtocol(&protocol);

        ASSERT_EQ(protocol.received.size(), 1u);
        const CTestMessage& message = protocol.received.front();
        EXPECT_EQ(message.header.protocolId, f.protocolId);
        EXPECT_EQ(message.header.version, f.version);
        EXPECT_EQ(message.header.msgId, f.msgId);
        EXPECT_FALSE(message.header.sevenBit);
        EXPECT_EQ(message.header.bodyLength, f.body.size());
        EXPECT_EQ(message.bytes, f.body);
    }
}

TEST_F(FrameTest, EverySingleBitFlipIsCaught)
{
    for (const WorkedFrame& f : kWorkedFrames) {
        SCOPED_TRACE(f.name);
        CRecordingProtocol protocol(&port, f.protocolId, f.version, nullptr);
        port.RegisterProtocol(&protocol);
        for (size_t bit = 0; bit < f.wire.size() * 8; ++bit) {
            Bytes flipped = f.wire;
            // Bits are counted most significant first: bit b flips mask 0x80 >> (b % 8) in byte b
            // / 8.
            flipped[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            // Bits 0 to 31 are the length field, and any change there no longer matches the byte
            // count. Every other flip, including one in the CRC itself, fails the CRC check.
            const char* expected = bit < 32 ? "Buffer size error" : "Message CRC error";
            EXPECT_EQ(ReceiveText(flipped), expected) << "bit " << bit;
        }
        // No corrupted frame reached the protocol.
        EXPECT_TRUE(protocol.received.empty());
        port.UnregisterProtocol(&protocol);
    }
}

TEST_F(FrameTest, LengthMustEqualTheBytesReceived)
{
    // The worked frame with a one-byte body, 19 bytes in all.
    const Bytes& frame = kWorkedFrames[2].wire;
    Bytes longer = frame;
    longer.push_back(0);
    Bytes shorter(frame.begin(), frame.end() - 1);
    EXPECT_EQ(Receive(longer), kPortBufferSizeError);
    EXPECT_EQ(Receive(shorter), kPortBufferSizeError);

    // Length fields of one more and one less, with a CRC that matches them.
    for (uint8_t length : {uint8_t{0x12}, uint8_t{0x14}}) {
        Bytes edited = frame;
        edited[3] = length;
        EXPECT_EQ(Receive(WithCrc(edited)), kPortBufferSizeError);
    }
}

TEST_F(FrameTest, FramesShorterThanHeaderAndTrailerAreRejected)
{
    // Any frame under 18 bytes cannot hold a header and a CRC, whatever its content.
    for (uint8_t size = 0; size < 18; ++size) {
        Bytes frame(size, 0);
        // Bytes 0 to 3 exist only from four bytes on, so shorter frames cannot carry a length
        // field.
        if (size >= 4)
            frame[3] = size;  // a length field that matches
        EXPECT_EQ(Receive(frame), kPortBufferSizeError) << int{size} << " bytes";
    }
}

TEST_F(FrameTest, ProtocolIdIsCheckedAfterTheCrc)
{
    std::vector<std::string> log;
    CRecordingProtocol ctrl(&port, 7, 0, &log);
    port.RegisterProtocol(&ctrl);

    Bytes unknown = kWorkedFrames[0].wire;
    // Id 16 is outside the protocol table. Without a new CRC the frame fails on its CRC first,
    // which shows the id is checked after it.
    unknown[7] = 16;
    EXPECT_EQ(ReceiveText(unknown), "Message CRC error");
    EXPECT_EQ(ReceiveText(WithCrc(unknown)), "Unknown protocol");

    Bytes unregistered = kWorkedFrames[0].wire;
    // Id 3 is inside the table but has no registered protocol.
    unregistered[7] = 3;
    EXPECT_EQ(Receive(WithCrc(unregistered)), kPortOk);  // dropped without a word
    // Ctrl stays registered, yet its log stays empty: dropping the frame sent no error
    // notification to it.
    EXPECT_TRUE(log.empty());
}

TEST_F(FrameTest, ShortBodyIsSeenAsOverrunByTheReader)
{
    // A message that expects a u32 body, in a frame whose body has one byte.
    class CU32Message : public CMsgBase {
    public:
        using CMsgBase::CMsgBase;
        // Never used for sending; returns the current byte position without writing.
        uint32_t Write(CBitStreamO& stream) override { return stream.GetBitPos() / 8; }
        uint32_t Read(CBitStreamI& stream) override
        {
            // Passing null here appears to skip handing back the header; only the field reads that
            // follow matter in this test.
            ReadHeader(stream, nullptr);
            value = stream.ReadU32();
            ReadTrailer(stream);
            return stream.GetBitPos() / 8;
        }
        uint32_t value = 0;
    };
    class CU32Protocol : public CRecordingProtocol {
    public:
        using CRecordingProtocol::CRecordingProtocol;
        void Dispatch(CBitStreamI& stream, const MsgHeader&) override
        {
            CU32Message message(*this);
            message.Read(stream);
            // Captured inside the handler, while the stream still exists.
            overrun = stream.HasOverrun();
        }
        bool overrun = false;
    };
    CU32Protocol protocol(&port, 7, 0, nullptr);
    port.RegisterProtocol(&protocol);
    EXPECT_EQ(Receive(kWorkedFrames[2].wire), kPortOk);
    // The port reports success, while the reader's stream records that the u32 ran out of bytes.
    EXPECT_TRUE(protocol.overrun);
}

TEST_F(FrameTest, MessageLargerThanItsBufferIsNeitherWrittenPastNorSent)
{
    std::vector<std::string> log;
    CRecordingProtocol protocol(&port, 2, 3, &log);
    port.RegisterProtocol(&protocol);
    // 18 frame bytes plus a 40-byte body cannot fit the 32-byte buffer.
    CTestMessage message(protocol, 4, Bytes(40, 0x11));
    Bytes buffer(32, 0);  // exact size: a stray write shows in the sanitized build
    CBitStreamO stream(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
    message.Write(stream);
    EXPECT_TRUE(stream.HasOverrun());

    EXPECT_EQ(protocol.Send(stream), CPortBase::kSendFailure);
    EXPECT_TRUE(port.sent.empty());
    // The failed send is reported to the protocol as error 6.
    EXPECT_EQ(log, (std::vector<std::string>{"2: Error 6"}));
    EXPECT_EQ(protocol.GetErrorText(PortError{kPortSendFailed, 0}), "Send failed");
}

TEST_F(FrameTest, ProtocolWithoutPortFormsNoFrame)
{
    // A protocol with a null port cannot form a frame: Write overruns and Send fails.
    CRecordingProtocol orphan(nullptr, 7, 0, nullptr);
    CTestMessage message(orphan, 0);
    Bytes buffer(32, 0);
    CBitStreamO stream(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
    message.Write(stream);
    EXPECT_TRUE(stream.HasOverrun());
    EXPECT_EQ(orphan.Send(stream), CPortBase::kSendFailure);
}

}  // namespace
}  // namespace Kesta::Port::Test
