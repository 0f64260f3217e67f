#pragma once

#include "protocol/port/ProtocolBase.h"

namespace Kesta::Port {

// Fills every empty protocol slot of every port, so that frames and notifications for an
// unregistered protocol id fall into nothing.
class CProtocolDummy final : public CProtocolBase {
public:
    CProtocolDummy() : CProtocolBase(nullptr, 0) {}

    void Dispatch(CBitStreamI& stream, const MsgHeader& header) override;
    uint32_t GetProtocolId() const override { return 0; }

    static CProtocolDummy& Instance();
};

}  // namespace Kesta::Port
