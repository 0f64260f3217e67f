#include "update/UIProtocol.h"

#include "protocol/port/PortBase.h"
#include "update/Transmit.h"

#include <algorithm>
#include <string_view>

namespace Mirlo::Protocol::UI {

using namespace Kesta::Protocol::UI;
using Kesta::Port::CMsgBase;
using Kesta::Port::PortError;

CUIProtocol::CUIProtocol(Kesta::Port::CPortBase& port, IUIFinish& finish)
    : CUIBase(&port)
    , m_finish(finish)
{
    port.RegisterProtocol(this);
}

CUIProtocol::~CUIProtocol()
{
    GetPort()->UnregisterProtocol(this);
}

CUIProtocol::Result CUIProtocol::QueryInfo()
{
    CQryInfo query(*this);
    return Request(query, kWaitingForInfo);
}

CUIProtocol::Result CUIProtocol::Begin()
{
    CReqBegin request(*this);
    return Request(request, kWaitingForBegin);
}

CUIProtocol::Result CUIProtocol::End()
{
    CReqEnd request(*this);
    return Request(request, kWaitingForEnd);
}

CUIProtocol::Result CUIProtocol::SendProgress(uint8_t percent)
{
    CReqProgress progress(*this);
    progress.flag = m_elements[0].second > 1 ? 1 : 0;
    progress.percent = percent;
    return Post(progress);
}

CUIProtocol::Result CUIProtocol::SendText(const wxString& text)
{
    const wxScopedCharBuffer narrow = text.mb_str();
    CReqText line(*this);
    if (narrow.data() != nullptr)
        line.SetText(std::string_view(narrow.data(), narrow.length()));
    return Post(line);
}

// The state and the time-out are set before the frame leaves: a port that fails the send
// reports it to OnError at once, and one that answers at once dispatches the reply from inside
// Send; either must find the client already waiting.
CUIProtocol::Result CUIProtocol::Request(CMsgBase& message, State awaiting)
{
    if (m_state != kReady)
        return kNotReady;
    m_state = awaiting;
    StartTimeout(kReplyTimeoutMs);
    Transmit(message);
    return kSent;
}

CUIProtocol::Result CUIProtocol::Post(CMsgBase& message)
{
    if (m_state != kReady)
        return kNotReady;
    if (m_elementCount == 0)
        return kNoDisplayInfo;
    Transmit(message);
    return kSent;
}

void CUIProtocol::Transmit(CMsgBase& message)
{
    Port::Transmit(message, m_txBuffer.data(), kTxSize);
}

void CUIProtocol::OnError(const PortError&)
{
    if (m_state != kReady)
        m_state = kFailed;
}

// Requests come from the computer, never to it.
void CUIProtocol::OnReqProgress(const CReqProgress&) {}
void CUIProtocol::OnReqText(const CReqText&) {}
void CUIProtocol::OnQryInfo(const CQryInfo&) {}
void CUIProtocol::OnReqEnd(const CReqEnd&) {}
void CUIProtocol::OnReqBegin(const CReqBegin&) {}

// A reply that the state does not await is ignored, and the time-out of the awaited one runs on.
void CUIProtocol::OnRpyInfo(const CRpyInfo& reply)
{
    if (m_state != kWaitingForInfo)
        return;
    StopTimeout();
    if (reply.result != 0) {
        m_finish.OnInfoRecevied(true, 0, m_elements);
        return;
    }
    m_elementCount = std::min(reply.count, kMaxDisplayElements);
    m_elements = reply.elements;
    m_state = kReady;
    m_finish.OnInfoRecevied(false, m_elementCount, m_elements);
}

void CUIProtocol::OnAckEnd(const CAckEnd& reply)
{
    if (m_state != kWaitingForEnd)
        return;
    StopTimeout();
    m_state = reply.result != 0 ? kFailed : kReady;
    m_finish.AfterUIEnd(reply.result != 0);
}

void CUIProtocol::OnAckBegin(const CAckBegin& reply)
{
    if (m_state != kWaitingForBegin)
        return;
    StopTimeout();
    m_state = kReady;
    m_finish.AfterUIBegin(reply.result != 0);
}

void CUIProtocol::OnTimeout()
{
    m_state = kFailed;
}

}  // namespace Mirlo::Protocol::UI
