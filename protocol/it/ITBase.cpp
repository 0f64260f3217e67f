/*
 * Routes each received IT frame to its handler. Dispatch checks the header version, selects by
 * message id, and hands the stream and the matching member handler to DispatchMessage. Frames that
 * fail either check return without any handler being called.
 */
#include "protocol/it/ITBase.h"

#include "protocol/port/DispatchMessage.h"

namespace Kesta::Protocol::IT {

using Port::DispatchMessage;

void CITBase::Dispatch(CBitStreamI& stream, const Port::MsgHeader& header)
{
    // A header version of 5 or more returns here before any body is read; versions 0 through 4 go
    // on to the switch.
    if (header.version > kMaxVersion)
        return;
    // Each case pairs a message class's kId with the handler that takes that same class, so a
    // mismatched pair would send the frame to the wrong handler. The cases cover ids 0 to 21,
    // requests and their replies side by side.
    switch (header.msgId) {
    case CQryInfo::kId: return DispatchMessage(*this, &CITBase::OnQryInfo, stream);
    case CRpyInfo::kId: return DispatchMessage(*this, &CITBase::OnRpyInfo, stream);
    case CReqXfrBegin::kId: return DispatchMessage(*this, &CITBase::OnReqXfrBegin, stream);
    case CAckXfrBegin::kId: return DispatchMessage(*this, &CITBase::OnAckXfrBegin, stream);
    case CReqXfrData::kId: return DispatchMessage(*this, &CITBase::OnReqXfrData, stream);
    case CAckXfrData::kId: return DispatchMessage(*this, &CITBase::OnAckXfrData, stream);
    case CReqXfrEnd::kId: return DispatchMessage(*this, &CITBase::OnReqXfrEnd, stream);
    case CAckXfrEnd::kId: return DispatchMessage(*this, &CITBase::OnAckXfrEnd, stream);
    case CReqErase::kId: return DispatchMessage(*this, &CITBase::OnReqErase, stream);
    case CAckErase::kId: return DispatchMessage(*this, &CITBase::OnAckErase, stream);
    case CReqReset::kId: return DispatchMessage(*this, &CITBase::OnReqReset, stream);
    case CAckReset::kId: return DispatchMessage(*this, &CITBase::OnAckReset, stream);
    case CReqChecksum::kId: return DispatchMessage(*this, &CITBase::OnReqChecksum, stream);
    case CRpyChecksum::kId: return DispatchMessage(*this, &CITBase::OnRpyChecksum, stream);
    case CReqMemDump::kId: return DispatchMessage(*this, &CITBase::OnReqMemDump, stream);
    case CAckMemDump::kId: return DispatchMessage(*this, &CITBase::OnAckMemDump, stream);
    case CReqMemWrite::kId: return DispatchMessage(*this, &CITBase::OnReqMemWrite, stream);
    case CAckMemWrite::kId: return DispatchMessage(*this, &CITBase::OnAckMemWrite, stream);
    case CReqUpdRefChecksum::kId:
        return DispatchMessage(*this, &CITBase::OnReqUpdRefChecksum, stream);
    case CAckUpdRefChecksum::kId:
        return DispatchMessage(*this, &CITBase::OnAckUpdRefChecksum, stream);
    case CReqIdentify::kId: return DispatchMessage(*this, &CITBase::OnReqIdentify, stream);
    case CAckIdentify::kId: return DispatchMessage(*this, &CITBase::OnAckIdentify, stream);
    // An id above 21 ends here: no handler is called and the body is left unread.
    default: return;  // beyond the protocol's message ids
    }
}

}  // namespace Kesta::Protocol::IT
