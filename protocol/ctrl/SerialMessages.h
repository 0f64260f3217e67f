/*
 * Declares the Ctrl messages that set the instrument's serial number: a request carrying the
 * number and an acknowledgement carrying a result byte. CCtrlBase::Dispatch routes them to
 * OnReqSetSerial and OnAckSetSerial by their ids.
 */
#pragma once

#include "protocol/port/BodyMsg.h"

#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// Sets the instrument's serial number. Body: u32 serial.
class CReqSetSerial : public Port::CBodyMsg {
public:
    // Ids 8 and 9 must stay distinct from the other Ctrl ids switched on in Dispatch.
    static constexpr uint32_t kId = 8;

    explicit CReqSetSerial(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint32_t serial = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

// Body: u8 result.
class CAckSetSerial : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 9;

    explicit CAckSetSerial(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint8_t result = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

}  // namespace Kesta::Protocol::Ctrl
