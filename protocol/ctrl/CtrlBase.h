#pragma once

#include "protocol/ctrl/BootMessages.h"
#include "protocol/ctrl/ProtocolMessages.h"
#include "protocol/ctrl/SerialMessages.h"
#include "protocol/ctrl/VersionMessages.h"
#include "protocol/port/ProtocolBase.h"

#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// The endpoint of the instrument's control protocol: decodes every Ctrl frame and calls the
// handler of its message. The computer's client and the instrument's side both derive from it
// and give every handler a body.
class CCtrlBase : public Port::CProtocolBase {
public:
    static constexpr uint32_t kProtocolId = 7;
    static constexpr uint32_t kVersion = 0;

    explicit CCtrlBase(Port::CPortBase* port) : CProtocolBase(port, kVersion) {}

    // Frames of another version or with an unknown message id are dropped.
    void Dispatch(CBitStreamI& stream, const Port::MsgHeader& header) override;
    uint32_t GetProtocolId() const override { return kProtocolId; }

    // The handler slots, in this order.
    virtual void OnReqSetSerial(const CReqSetSerial& message) = 0;
    virtual void OnQryVersionSpec(const CQryVersionSpec& message) = 0;
    virtual void OnReqBoot(const CReqBoot& message) = 0;
    virtual void OnReqReboot(const CReqReboot& message) = 0;
    virtual void OnQryProtocol(const CQryProtocol& message) = 0;
    virtual void OnQryVersion(const CQryVersion& message) = 0;
    virtual void OnAckSetSerial(const CAckSetSerial& message) = 0;
    virtual void OnRpyVersionSpec(const CRpyVersionSpec& message) = 0;
    virtual void OnRpyProtocol(const CRpyProtocol& message) = 0;
    virtual void OnRpyVersion(const CRpyVersion& message) = 0;
};

}  // namespace Kesta::Protocol::Ctrl
