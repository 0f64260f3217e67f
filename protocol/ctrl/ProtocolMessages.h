#pragma once

#include "protocol/port/BodyMsg.h"

#include <array>
#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// Asks which protocols the instrument speaks, in which versions.
class CQryProtocol : public Port::CEmptyMsg<2> {
public:
    using CEmptyMsg::CEmptyMsg;
};

// Body: u8 count, then count pairs of u8 protocol id, u8 protocol version. Held as two tables
// indexed by protocol id; a pair for an id beyond them is read and ignored. Pairs are written in
// ascending id order.
class CRpyProtocol : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 3;
    static constexpr uint32_t kProtocolIds = 16;

    explicit CRpyProtocol(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    std::array<bool, kProtocolIds> present{};
    std::array<uint32_t, kProtocolIds> version{};

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

}  // namespace Kesta::Protocol::Ctrl
