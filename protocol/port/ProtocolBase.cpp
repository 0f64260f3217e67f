/*
 * Holds empty default notification handlers and the protocol's route to its port. Error texts,
 * sends and frame primitives all go through the port given at construction, and each falls back to
 * a fixed result when there is none.
 */
#include "protocol/port/ProtocolBase.h"

#include "protocol/port/PortBase.h"

namespace Kesta::Port {

void CProtocolBase::OnSent(uint32_t) {}

void CProtocolBase::OnPortOpen() {}

void CProtocolBase::OnPortClose() {}

void CProtocolBase::OnError(const PortError&) {}

std::string CProtocolBase::GetErrorText(const PortError& error) const
{
    if (m_port != nullptr)
        return m_port->GetErrorText(error);
    // Without a port only codes 1 to 7 have a text; any other code gives an empty string.
    const char* text = GetFixedPortErrorText(error.code);
    return text != nullptr ? text : std::string();
}

uint32_t CProtocolBase::Send(CBitStreamO& stream)
{
    if (m_port == nullptr)
        return CPortBase::kSendFailure;
    // GetBitPos() / 8 of an overrun stream lies beyond its buffer; the frame is incomplete anyway.
    if (stream.HasOverrun()) {
        // Reported to every slot of the port, not only this protocol, and no send is started.
        m_port->NotifyError(PortError{kPortSendFailed, 0});
        return CPortBase::kSendFailure;
    }
    return m_port->Send(this, stream);
}

void CProtocolBase::WriteHeader(CBitStreamO& stream, uint32_t msgId, bool& sevenBitOut)
{
    // Set first, so that a caller without a port still sees the 8-bit form.
    sevenBitOut = false;
    if (m_port != nullptr)
        m_port->WriteHeader(*this, stream, msgId, sevenBitOut);
    else
        stream.MarkOverrun();
}

void CProtocolBase::WriteTrailer(CBitStreamO& stream)
{
    if (m_port != nullptr)
        m_port->WriteTrailer(*this, stream);
    else
        stream.MarkOverrun();
}

void CProtocolBase::ReadHeader(CBitStreamI& stream, MsgHeader* headerOut)
{
    if (m_port != nullptr) {
        m_port->ReadHeader(*this, stream, headerOut);
        return;
    }
    if (headerOut != nullptr)
        *headerOut = MsgHeader{};
    // The overrun makes the message dispatcher report a buffer size error instead of calling the
    // handler.
    stream.MarkOverrun();
}

void CProtocolBase::ReadTrailer(CBitStreamI& stream)
{
    if (m_port != nullptr)
        m_port->ReadTrailer(*this, stream);
    else
        stream.MarkOverrun();
}

}  // namespace Kesta::Port
