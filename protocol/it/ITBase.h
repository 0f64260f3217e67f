#pragma once

#include "protocol/it/ChecksumMessages.h"
#include "protocol/it/DeviceMessages.h"
#include "protocol/it/EraseMessages.h"
#include "protocol/it/InfoMessages.h"
#include "protocol/it/MemoryMessages.h"
#include "protocol/it/TransferMessages.h"
#include "protocol/port/ProtocolBase.h"

#include <cstdint>

namespace Kesta::Protocol::IT {

// The endpoint of the image-transfer protocol that the instrument speaks in its update mode:
// decodes every IT frame and calls the handler of its message. It is constructed with the
// version that the instrument reported for this protocol; that version goes into every frame
// and decides the optional fields of CRpyInfo and CReqMemWrite. The computer's client and the
// instrument's side both derive from it and give every handler a body.
class CITBase : public Port::CProtocolBase {
public:
    static constexpr uint32_t kProtocolId = 2;
    // The newest version whose frames are understood.
    static constexpr uint32_t kMaxVersion = 4;

    CITBase(Port::CPortBase* port, uint32_t version) : CProtocolBase(port, version) {}

    // Frames of a version above kMaxVersion or with an unknown message id are dropped.
    void Dispatch(CBitStreamI& stream, const Port::MsgHeader& header) override;
    uint32_t GetProtocolId() const override { return kProtocolId; }

    // The handler slots, in this order.
    virtual void OnReqIdentify(const CReqIdentify& message) = 0;
    virtual void OnReqUpdRefChecksum(const CReqUpdRefChecksum& message) = 0;
    virtual void OnReqChecksum(const CReqChecksum& message) = 0;
    virtual void OnReqMemWrite(const CReqMemWrite& message) = 0;
    virtual void OnReqMemDump(const CReqMemDump& message) = 0;
    virtual void OnReqReset(const CReqReset& message) = 0;
    virtual void OnReqErase(const CReqErase& message) = 0;
    virtual void OnReqXfrEnd(const CReqXfrEnd& message) = 0;
    virtual void OnReqXfrData(const CReqXfrData& message) = 0;
    virtual void OnReqXfrBegin(const CReqXfrBegin& message) = 0;
    virtual void OnQryInfo(const CQryInfo& message) = 0;
    virtual void OnAckIdentify(const CAckIdentify& message) = 0;
    virtual void OnAckUpdRefChecksum(const CAckUpdRefChecksum& message) = 0;
    virtual void OnRpyChecksum(const CRpyChecksum& message) = 0;
    virtual void OnAckMemWrite(const CAckMemWrite& message) = 0;
    virtual void OnAckMemDump(const CAckMemDump& message) = 0;
    virtual void OnAckReset(const CAckReset& message) = 0;
    virtual void OnAckErase(const CAckErase& message) = 0;
    virtual void OnAckXfrEnd(const CAckXfrEnd& message) = 0;
    virtual void OnAckXfrData(const CAckXfrData& message) = 0;
    virtual void OnAckXfrBegin(const CAckXfrBegin& message) = 0;
    virtual void OnRpyInfo(const CRpyInfo& message) = 0;
};

}  // namespace Kesta::Protocol::IT
