#pragma once

// Shared by the tests of the three message sets.

#include "testkit/PortTestSupport.h"

#include "protocol/port/Crc16.h"
#include "protocol/port/FieldCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Kesta::Port::Test {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kHeaderBytes = CPortUSBBase::kHeaderSize;
inline constexpr uint32_t kFrameOverhead = CPortUSBBase::kMinFrameSize;

// The test port that can also carry bodies in the 7-bit form, as a port on a link that reserves
// bytes with bit 7 set would.
class CFormTestPort : public CTestPort {
public:
    void WriteHeader(CProtocolBase& protocol, CBitStreamO& stream, uint32_t msgId,
                     bool& sevenBitOut) override
    {
        CTestPort::WriteHeader(protocol, stream, msgId, sevenBitOut);
        sevenBitOut = sevenBit;
    }

    void ReadHeader(CProtocolBase& protocol, CBitStreamI& stream, MsgHeader* headerOut) override
    {
        CTestPort::ReadHeader(protocol, stream, headerOut);
        if (headerOut != nullptr)
            headerOut->sevenBit = sevenBit;
    }

    // Hands the frame over as one received transfer, in a heap block of exactly its size, so
    // that the sanitizer catches any read beyond it. Returns the port's error code.
    uint32_t Receive(const Bytes& frame)
    {
        const auto block = std::make_unique<uint8_t[]>(frame.size());
        std::copy(frame.begin(), frame.end(), block.get());
        CBitStreamI stream(block.get(), static_cast<uint32_t>(frame.size() * 8));
        return OnFrame(stream);
    }

    bool sevenBit = false;
};

// The frame that a message writes through its protocol's port.
inline Bytes Encode(CMsgBase& message)
{
    Bytes buffer(1 << 17);
    CBitStreamO stream(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
    const uint32_t length = message.Write(stream);
    EXPECT_FALSE(stream.HasOverrun());
    buffer.resize(length);
    return buffer;
}

// The frame of a message as constructed, with its defaults.
template <typename Message>
Bytes WriteDefault(CProtocolBase& protocol)
{
    Message message(protocol);
    return Encode(message);
}

inline Bytes BodyOf(const Bytes& frame)
{
    return Bytes(frame.begin() + kHeaderBytes, frame.end() - CPortUSBBase::kTrailerSize);
}

inline uint32_t U32At(const Bytes& frame, size_t offset)
{
    return uint32_t{frame[offset]} << 24 | uint32_t{frame[offset + 1]} << 16 |
           uint32_t{frame[offset + 2]} << 8 | frame[offset + 3];
}

inline void Put32(Bytes& frame, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        frame[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Makes the length field and the CRC right again after a test changed the frame, so that the
// port passes it on to its protocol.
inline Bytes Reseal(Bytes frame)
{
    Put32(frame, 0, static_cast<uint32_t>(frame.size()));
    const size_t covered = frame.size() - CPortUSBBase::kTrailerSize;
    const uint16_t crc = Crc16(frame.data(), covered);
    frame[covered] = static_cast<uint8_t>(crc >> 8);
    frame[covered + 1] = static_cast<uint8_t>(crc);
    return frame;
}

// A sealed frame from its header fields and body.
inline Bytes Frame(uint32_t protocolId, uint32_t version, uint32_t msgId, const Bytes& body)
{
    Bytes frame(kHeaderBytes, 0);
    Put32(frame, 4, protocolId);
    Put32(frame, 8, version);
    Put32(frame, 12, msgId);
    frame.insert(frame.end(), body.begin(), body.end());
    frame.resize(frame.size() + CPortUSBBase::kTrailerSize);
    return Reseal(std::move(frame));
}

inline Bytes WithVersion(Bytes frame, uint32_t version)
{
    Put32(frame, 8, version);
    return Reseal(std::move(frame));
}

inline Bytes WithMsgId(Bytes frame, uint32_t msgId)
{
    Put32(frame, 12, msgId);
    return Reseal(std::move(frame));
}

// The frame with its body cut short by the given number of bytes, sealed again.
inline Bytes WithShorterBody(Bytes frame, size_t missing)
{
    const auto bodyEnd = frame.end() - CPortUSBBase::kTrailerSize;
    frame.erase(bodyEnd - static_cast<std::ptrdiff_t>(missing), bodyEnd);
    return Reseal(std::move(frame));
}

// One field of an expected body, in the encoding that its message set gives it.
struct Field {
    enum class Kind {
        U8,
        PlainU32,
        PlainBytes,
        Field16,
        Field32,
        FieldBytes
    } kind;
    uint32_t value = 0;
    Bytes bytes{};
};

inline Field U8(uint32_t value)
{
    return {Field::Kind::U8, value};
}
inline Field PlainU32(uint32_t value)
{
    return {Field::Kind::PlainU32, value};
}
inline Field PlainBytes(Bytes bytes)
{
    return {Field::Kind::PlainBytes, 0, std::move(bytes)};
}
inline Field F16(uint32_t value)
{
    return {Field::Kind::Field16, value};
}
inline Field F32(uint32_t value)
{
    return {Field::Kind::Field32, value};
}
inline Field FBytes(Bytes bytes)
{
    return {Field::Kind::FieldBytes, 0, std::move(bytes)};
}

// The body that the fields make in the given form; the 7-bit codecs themselves are tested with
// the streams.
inline Bytes Body(bool sevenBit, const std::vector<Field>& fields)
{
    Bytes buffer(4096);
    CBitStreamO stream(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
    for (const Field& field : fields) {
        switch (field.kind) {
        case Field::Kind::U8: stream.WriteU8(static_cast<uint8_t>(field.value)); break;
        case Field::Kind::PlainU32: stream.WriteU32(field.value); break;
        case Field::Kind::PlainBytes:
            stream.WriteBytes(field.bytes.data(), static_cast<uint32_t>(field.bytes.size()));
            break;
        case Field::Kind::Field16:
            WriteField16(sevenBit, stream, static_cast<uint16_t>(field.value));
            break;
        case Field::Kind::Field32: WriteField32(sevenBit, stream, field.value); break;
        case Field::Kind::FieldBytes:
            WriteFieldBytes(sevenBit, stream, field.bytes.data(),
                            static_cast<uint32_t>(field.bytes.size()));
            break;
        }
    }
    buffer.resize(stream.GetBitPos() / 8);
    return buffer;
}

// What an endpoint's handlers and OnError were given. Each handled message is kept as a copy
// and as the frame it writes again, while the received frame is still alive, so that a test can
// compare it with what was sent.
class CMessageLog {
public:
    template <typename Message>
    void Take(const Message& message)
    {
        handled.push_back(Message::kId);
        auto copy = std::make_shared<Message>(message);
        reencoded.push_back(Encode(*copy));
        messages.push_back(std::move(copy));
    }

    void TakeError(const PortError& error) { errors.push_back(error); }

    template <typename Message>
    const Message* Last() const
    {
        return messages.empty() ? nullptr : dynamic_cast<const Message*>(messages.back().get());
    }

    void Clear()
    {
        handled.clear();
        reencoded.clear();
        messages.clear();
        errors.clear();
    }

    std::vector<uint32_t> handled;
    std::vector<Bytes> reencoded;
    std::vector<std::shared_ptr<CMsgBase>> messages;
    std::vector<PortError> errors;
};

inline constexpr bool kForms[] = {false, true};

inline const char* FormName(bool sevenBit)
{
    return sevenBit ? "7-bit form" : "8-bit form";
}

// One message of a set, written with fields that differ from their defaults, and the fields
// that its body must hold.
template <typename Endpoint>
struct MessageCase {
    uint32_t id;
    const char* name;
    std::function<Bytes(Endpoint&)> write;
    std::vector<Field> body;
};

struct NamedFrame {
    std::string name;
    Bytes frame;
};

// Each message, in both forms: its frame has the endpoint's header and the case's body, and
// once received it reaches the handler of its own id, which reads back exactly what was sent.
template <typename Recorder, typename Endpoint>
void ExpectEveryMessageRoundTrips(CFormTestPort& port, Recorder& endpoint,
                                  const std::vector<MessageCase<Endpoint>>& cases)
{
    for (bool sevenBit : kForms) {
        port.sevenBit = sevenBit;
        for (const MessageCase<Endpoint>& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + FormName(sevenBit));
            endpoint.Clear();
            const Bytes frame = c.write(endpoint);
            const Bytes body = Body(sevenBit, c.body);

            EXPECT_EQ(frame.size(), kFrameOverhead + body.size());
            EXPECT_EQ(U32At(frame, 4), endpoint.GetProtocolId());
            EXPECT_EQ(U32At(frame, 8), endpoint.GetVersion());
            EXPECT_EQ(U32At(frame, 12), c.id);
            EXPECT_EQ(BodyOf(frame), body);

            EXPECT_EQ(port.Receive(frame), 0u);
            EXPECT_EQ(endpoint.handled, std::vector<uint32_t>{c.id});
            ASSERT_EQ(endpoint.reencoded.size(), 1u);
            EXPECT_EQ(endpoint.reencoded[0], frame);
            EXPECT_TRUE(endpoint.errors.empty());
        }
    }
    port.sevenBit = false;
}

// The frame of every message that has a body, cut short by one byte and by its whole body, in
// the port's current form.
template <typename Endpoint>
std::vector<NamedFrame> ShortenedFrames(std::type_identity_t<Endpoint>& endpoint,
                                        const std::vector<MessageCase<Endpoint>>& cases)
{
    std::vector<NamedFrame> frames;
    for (const MessageCase<Endpoint>& c : cases) {
        const Bytes frame = c.write(endpoint);
        const size_t bodySize = frame.size() - kFrameOverhead;
        if (bodySize == 0)
            continue;
        for (size_t missing : {size_t{1}, bodySize})
            frames.push_back({std::string(c.name) + " missing " + std::to_string(missing),
                              WithShorterBody(frame, missing)});
    }
    return frames;
}

// Each frame reaches the endpoint, which reports a "Buffer size error" to itself instead of
// calling a handler.
template <typename Recorder>
void ExpectBufferSizeErrors(CFormTestPort& port, Recorder& endpoint,
                            const std::vector<NamedFrame>& frames)
{
    for (const NamedFrame& f : frames) {
        SCOPED_TRACE(f.name + ", " + FormName(port.sevenBit));
        endpoint.Clear();
        EXPECT_EQ(port.Receive(f.frame), 0u);
        EXPECT_TRUE(endpoint.handled.empty());
        ASSERT_EQ(endpoint.errors.size(), 1u);
        EXPECT_EQ(endpoint.errors[0].code, kPortBufferSizeError);
        EXPECT_EQ(endpoint.GetErrorText(endpoint.errors[0]), "Buffer size error");
    }
}

// Each frame is either handled once or dropped without a word.
struct FilterCase {
    std::string name;
    Bytes frame;
    bool handled;
};

template <typename Recorder>
void ExpectFiltered(CFormTestPort& port, Recorder& endpoint, const std::vector<FilterCase>& cases)
{
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        endpoint.Clear();
        EXPECT_EQ(port.Receive(c.frame), 0u);
        EXPECT_EQ(endpoint.handled.size(), c.handled ? 1u : 0u);
        EXPECT_TRUE(endpoint.errors.empty());
    }
}

}  // namespace Kesta::Port::Test
