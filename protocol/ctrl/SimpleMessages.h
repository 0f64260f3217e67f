/*
 * Gives a bodiless message its own Write and Read. Only the header and trailer pass through the
 * stream, and each method returns the stream's position in whole bytes.
 */
#pragma once

#include "protocol/port/MsgBase.h"

#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// A message without a body.
template <uint32_t Id>
class CEmptyMsg : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = Id;

    explicit CEmptyMsg(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override
    {
        bool sevenBit = false;
        WriteHeader(stream, kId, sevenBit);
        WriteTrailer(stream);
        return stream.GetBitPos() / 8;
    }

    uint32_t Read(CBitStreamI& stream) override
    {
        ReadHeader(stream, nullptr);
        ReadTrailer(stream);
        return stream.GetBitPos() / 8;
    }
};

}  // namespace Kesta::Protocol::Ctrl
