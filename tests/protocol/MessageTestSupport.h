#pragma once

// Shared by the tests of the three message sets.

#include "tests/protocol/port/PortTestSupport.h"

#include "protocol/port/Crc16.h"
#include "protocol/port/FieldCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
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
    enum class Kind { U8, PlainU32, PlainBytes, Field16, Field32, FieldBytes } kind;
    uint32_t value = 0;
    Bytes bytes{};
};

inline Field U8(uint32_t value) { return {Field::Kind::U8, value}; }
inline Field PlainU32(uint32_t value) { return {Field::Kind::PlainU32, value}; }
inline Field PlainBytes(Bytes bytes) { return {Field::Kind::PlainBytes, 0, std::move(bytes)}; }
inline Field F16(uint32_t value) { return {Field::Kind::Field16, value}; }
inline Field F32(uint32_t value) { return {Field::Kind::Field32, value}; }
inline Field FBytes(Bytes bytes) { return {Field::Kind::FieldBytes, 0, std::move(bytes)}; }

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

}  // namespace Kesta::Port::Test
