#pragma once

#include "protocol/ctrl/SimpleMessages.h"

#include <array>
#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// Asks which protocols the instrument speaks, in which versions.
class CQryProtocol : public CEmptyMsg<2> {
public:
    using CEmptyMsg::CEmptyMsg;
};

// Body: u8 count, then count pairs of u8 protocol id, u8 protocol version. Held as two tables
// indexed by protocol id; a pair for an id beyond them is read and ignored. Pairs are written in
// ascending id order.
class CRpyProtocol : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = 3;
    static constexpr uint32_t kProtocolIds = 16;

    explicit CRpyProtocol(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override;
    uint32_t Read(CBitStreamI& stream) override;

    std::array<bool, kProtocolIds> present{};
    std::array<uint32_t, kProtocolIds> version{};
};

}  // namespace Kesta::Protocol::Ctrl
