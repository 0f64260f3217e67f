/*
 * Routes each received Ctrl frame to the handler of its message id. DispatchMessage is given the
 * endpoint, the handler's member pointer and the stream.
 */
#include "protocol/ctrl/CtrlBase.h"

#include "protocol/port/DispatchMessage.h"

namespace Kesta::Protocol::Ctrl {

using Port::DispatchMessage;

void CCtrlBase::Dispatch(CBitStreamI& stream, const Port::MsgHeader& header)
{
    if (header.version != kVersion)
        return;
    // Ids 0 to 9 each map to exactly one handler. Case labels must differ, so two message classes
    // with the same kId would fail to compile here, and a new message needs both a case and a
    // handler slot.
    switch (header.msgId) {
    case CQryVersion::kId: return DispatchMessage(*this, &CCtrlBase::OnQryVersion, stream);
    case CRpyVersion::kId: return DispatchMessage(*this, &CCtrlBase::OnRpyVersion, stream);
    case CQryProtocol::kId: return DispatchMessage(*this, &CCtrlBase::OnQryProtocol, stream);
    case CRpyProtocol::kId: return DispatchMessage(*this, &CCtrlBase::OnRpyProtocol, stream);
    case CReqReboot::kId: return DispatchMessage(*this, &CCtrlBase::OnReqReboot, stream);
    case CReqBoot::kId: return DispatchMessage(*this, &CCtrlBase::OnReqBoot, stream);
    case CQryVersionSpec::kId: return DispatchMessage(*this, &CCtrlBase::OnQryVersionSpec, stream);
    case CRpyVersionSpec::kId: return DispatchMessage(*this, &CCtrlBase::OnRpyVersionSpec, stream);
    case CReqSetSerial::kId: return DispatchMessage(*this, &CCtrlBase::OnReqSetSerial, stream);
    case CAckSetSerial::kId: return DispatchMessage(*this, &CCtrlBase::OnAckSetSerial, stream);
    default: return;  // beyond the protocol's message ids
    }
}

}  // namespace Kesta::Protocol::Ctrl
