#pragma once

#include "protocol/port/MsgBase.h"

#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// Sets the instrument's serial number. Body: u32 serial.
class CReqSetSerial : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = 8;

    explicit CReqSetSerial(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override;
    uint32_t Read(CBitStreamI& stream) override;

    uint32_t serial = 0;
};

// Body: u8 result.
class CAckSetSerial : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = 9;

    explicit CAckSetSerial(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override;
    uint32_t Read(CBitStreamI& stream) override;

    uint8_t result = 0;
};

}  // namespace Kesta::Protocol::Ctrl
