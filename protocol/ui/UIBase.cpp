/*
 * Routes one decoded UI frame to the handler of its message, checking only the version and the
 * message id.
 */
#include "protocol/ui/UIBase.h"

#include "protocol/port/DispatchMessage.h"

namespace Kesta::Protocol::UI {

using Port::DispatchMessage;

void CUIBase::Dispatch(CBitStreamI& stream, const Port::MsgHeader& header)
{
    // The frame's body is left unread when the version differs.
    if (header.version != kVersion)
        return;
    // The case labels are the message classes' own kId constants, so ids 0 to 7 each reach exactly
    // one handler, whatever order the handlers are declared in.
    switch (header.msgId) {
    case CReqBegin::kId: return DispatchMessage(*this, &CUIBase::OnReqBegin, stream);
    case CAckBegin::kId: return DispatchMessage(*this, &CUIBase::OnAckBegin, stream);
    case CReqEnd::kId: return DispatchMessage(*this, &CUIBase::OnReqEnd, stream);
    case CAckEnd::kId: return DispatchMessage(*this, &CUIBase::OnAckEnd, stream);
    case CQryInfo::kId: return DispatchMessage(*this, &CUIBase::OnQryInfo, stream);
    case CRpyInfo::kId: return DispatchMessage(*this, &CUIBase::OnRpyInfo, stream);
    case CReqText::kId: return DispatchMessage(*this, &CUIBase::OnReqText, stream);
    case CReqProgress::kId: return DispatchMessage(*this, &CUIBase::OnReqProgress, stream);
    // The body of an unknown message is left unread.
    default: return;  // beyond the protocol's message ids
    }
}

}  // namespace Kesta::Protocol::UI
