#pragma once

#include "protocol/it/AckBase.h"
#include "protocol/port/MsgBase.h"

#include <cstdint>

namespace Kesta::Protocol::IT {

// Erases one sector of a memory region. Body: u16 memory, u16 region, u32 sector (counted from
// 0 at the region's start).
class CReqErase : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = 8;

    explicit CReqErase(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override;
    uint32_t Read(CBitStreamI& stream) override;

    uint16_t memory = 0;
    uint16_t region = 0;
    uint32_t sector = 0;
};

class CAckErase : public CAck<9> {
public:
    using CAck::CAck;
};

}  // namespace Kesta::Protocol::IT
