/*
 * Message bases that carry no body, or only a u32 result, built directly on CMsgBase. Each one
 * writes its header, any body and its trailer itself. Write and Read both return the bytes the
 * stream's bit position has reached, so the count includes anything that was already in the stream
 * before the call.
 */
#pragma once

#include "protocol/port/MsgBase.h"

#include <cstdint>

namespace Kesta::Protocol::UI {

// A message without a body.
template <uint32_t Id>
class CEmptyMsg : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = Id;

    explicit CEmptyMsg(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override
    {
        bool sevenBit = false;
        // Frames from these bases always go out with sevenBit false.
        WriteHeader(stream, kId, sevenBit);
        WriteTrailer(stream);
        // A bit position of 20 gives 2: a partial byte is not counted.
        return stream.GetBitPos() / 8;
    }

    uint32_t Read(CBitStreamI& stream) override
    {
        ReadHeader(stream, nullptr);
        ReadTrailer(stream);
        return stream.GetBitPos() / 8;
    }
};

// An answer whose body is one u32 result, 0 for success. Until one is read it says failure.
template <uint32_t Id>
class CResultMsg : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = Id;

    explicit CResultMsg(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override
    {
        bool sevenBit = false;
        WriteHeader(stream, kId, sevenBit);
        stream.WriteU32(result);
        WriteTrailer(stream);
        return stream.GetBitPos() / 8;
    }

    uint32_t Read(CBitStreamI& stream) override
    {
        ReadHeader(stream, nullptr);
        // The result sits between the header and the trailer, so a frame without a body would read
        // the trailer's bytes as the result.
        result = stream.ReadU32();
        ReadTrailer(stream);
        return stream.GetBitPos() / 8;
    }

    uint32_t result = 1;
};

}  // namespace Kesta::Protocol::UI
