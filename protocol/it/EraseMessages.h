#pragma once

#include "protocol/it/AckBase.h"
#include "protocol/port/BodyMsg.h"

#include <cstdint>

namespace Kesta::Protocol::IT {

// Erases one sector of a memory region. Body: u16 memory, u16 region, u32 sector (counted from
// 0 at the region's start).
class CReqErase : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 8;

    explicit CReqErase(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint16_t memory = 0;
    uint16_t region = 0;
    uint32_t sector = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

class CAckErase : public CAck<9> {
public:
    using CAck::CAck;
};

}  // namespace Kesta::Protocol::IT
