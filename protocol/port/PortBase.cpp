#include "protocol/port/PortBase.h"

#include "protocol/port/ProtocolBase.h"
#include "protocol/port/ProtocolDummy.h"

#include <algorithm>

namespace Kesta::Port {

CPortBase::CPortBase()
{
    m_protocols.fill(&CProtocolDummy::Instance());
}

uint32_t CPortBase::RegisterProtocol(CProtocolBase* protocol)
{
    if (protocol == nullptr)
        return kNoSlot;
    const uint32_t slot = protocol->GetProtocolId();
    if (slot >= kProtocolSlots)
        return kNoSlot;
    m_protocols[slot] = protocol;
    return slot;
}

void CPortBase::UnregisterProtocol(CProtocolBase* protocol)
{
    if (protocol == nullptr)
        return;
    const uint32_t slot = protocol->GetProtocolId();
    // A protocol that was replaced by another of its id must not evict its successor.
    if (slot < kProtocolSlots && m_protocols[slot] == protocol)
        m_protocols[slot] = &CProtocolDummy::Instance();
}

std::string CPortBase::GetErrorText(const PortError& error) const
{
    const char* text = GetFixedPortErrorText(error.code);
    return text != nullptr ? std::string(text) : GetPortErrorText(error);
}

bool CPortBase::IsRegistered(const CProtocolBase* protocol) const
{
    return protocol != nullptr &&
           std::find(m_protocols.begin(), m_protocols.end(), protocol) != m_protocols.end();
}

// The slot is read afresh for every step: a protocol may unregister itself or another one from
// inside its notification.
void CPortBase::NotifyOpen()
{
    for (uint32_t slot = 0; slot < kProtocolSlots; ++slot)
        m_protocols[slot]->OnPortOpen();
}

void CPortBase::NotifyClose()
{
    for (uint32_t slot = 0; slot < kProtocolSlots; ++slot)
        m_protocols[slot]->OnPortClose();
}

void CPortBase::NotifyError(const PortError& error)
{
    for (uint32_t slot = 0; slot < kProtocolSlots; ++slot)
        m_protocols[slot]->OnError(error);
}

void CPortBase::DispatchFrame(CBitStreamI& stream, const MsgHeader& header)
{
    if (header.protocolId >= kProtocolSlots)
        return;
    // A handler may send, and a port that answers at once dispatches again from inside; the
    // outer frame gets its header back afterwards.
    const MsgHeader outer = m_currentHeader;
    m_currentHeader = header;
    m_protocols[header.protocolId]->Dispatch(stream, header);
    m_currentHeader = outer;
}

}  // namespace Kesta::Port
