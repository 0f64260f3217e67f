#pragma once

#include "protocol/port/ProtocolBase.h"
#include "protocol/ui/DisplayMessages.h"
#include "protocol/ui/InfoMessages.h"
#include "protocol/ui/SessionMessages.h"

#include <cstdint>

namespace Kesta::Protocol::UI {

// The endpoint of the instrument's display protocol: decodes every UI frame and calls the
// handler of its message. The client on the computer and the instrument's side both derive
// from it and give every handler a body.
class CUIBase : public Port::CProtocolBase {
public:
    static constexpr uint32_t kProtocolId = 6;
    static constexpr uint32_t kVersion = 1;

    explicit CUIBase(Port::CPortBase* port) : CProtocolBase(port, kVersion) {}

    // Frames of another version or with an unknown message id are dropped.
    void Dispatch(CBitStreamI& stream, const Port::MsgHeader& header) override;
    uint32_t GetProtocolId() const override { return kProtocolId; }

    // The handler slots, in this order.
    virtual void OnReqProgress(const CReqProgress& message) = 0;
    virtual void OnReqText(const CReqText& message) = 0;
    virtual void OnQryInfo(const CQryInfo& message) = 0;
    virtual void OnReqEnd(const CReqEnd& message) = 0;
    virtual void OnReqBegin(const CReqBegin& message) = 0;
    virtual void OnRpyInfo(const CRpyInfo& message) = 0;
    virtual void OnAckEnd(const CAckEnd& message) = 0;
    virtual void OnAckBegin(const CAckBegin& message) = 0;
};

}  // namespace Kesta::Protocol::UI
