/*
 * Passes each frame primitive unchanged to the protocol the message was built with; the protocol
 * hands it to its port, or marks the stream overrun when it has none.
 */
#include "protocol/port/MsgBase.h"

#include "protocol/port/ProtocolBase.h"

namespace Kesta::Port {

void CMsgBase::WriteHeader(CBitStreamO& stream, uint32_t msgId, bool& sevenBitOut)
{
    m_protocol.WriteHeader(stream, msgId, sevenBitOut);
}

void CMsgBase::WriteTrailer(CBitStreamO& stream)
{
    m_protocol.WriteTrailer(stream);
}

void CMsgBase::ReadHeader(CBitStreamI& stream, MsgHeader* headerOut)
{
    m_protocol.ReadHeader(stream, headerOut);
}

void CMsgBase::ReadTrailer(CBitStreamI& stream)
{
    m_protocol.ReadTrailer(stream);
}

}  // namespace Kesta::Port
