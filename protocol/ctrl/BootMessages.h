#pragma once

#include "protocol/ctrl/Firmware.h"
#include "protocol/port/MsgBase.h"

#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// Restarts the instrument into the given firmware (see Firmware). Body: u8 mode, always written
// masked to its low 7 bits.
class CReqReboot : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = 4;

    explicit CReqReboot(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override;
    uint32_t Read(CBitStreamI& stream) override;

    uint8_t mode = 0;
};

// Starts code at an address on the instrument. Body: u32 address.
class CReqBoot : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = 5;

    explicit CReqBoot(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override;
    uint32_t Read(CBitStreamI& stream) override;

    uint32_t address = 0;
};

}  // namespace Kesta::Protocol::Ctrl
