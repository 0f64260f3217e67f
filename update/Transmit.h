#pragma once

#include "protocol/port/BitStream.h"
#include "protocol/port/MsgBase.h"
#include "protocol/port/ProtocolBase.h"

#include <cstdint>

namespace Mirlo::Port {

// Encodes the message into the client's transmit buffer and hands the frame to the port of the
// message's protocol. A frame that does not fit the buffer is not sent: the port's protocols
// hear "Send failed" instead. Returns what CProtocolBase::Send returns.
inline uint32_t Transmit(Kesta::Port::CMsgBase& message, uint8_t* buffer, uint32_t bufferSize)
{
    Kesta::CBitStreamO stream(buffer, bufferSize * 8);
    message.Write(stream);
    return message.GetProtocol().Send(stream);
}

}  // namespace Mirlo::Port
