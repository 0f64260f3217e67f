#pragma once

#include "protocol/port/BodyMsg.h"

#include <cstdint>

namespace Kesta::Protocol::IT {

// The answer to a request, body u16 result (0 for success). One body serves every
// acknowledgement of this shape; each is constructed with its own message id.
class CAckBase : public Port::CBodyMsg {
public:
    // The result until one is read.
    static constexpr uint16_t kNoResult = 21;

    uint16_t result = kNoResult;

protected:
    CAckBase(Port::CProtocolBase& protocol, uint32_t msgId) : CBodyMsg(protocol, msgId) {}

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

template <uint32_t Id>
class CAck : public CAckBase {
public:
    static constexpr uint32_t kId = Id;

    explicit CAck(Port::CProtocolBase& protocol) : CAckBase(protocol, Id) {}
};

}  // namespace Kesta::Protocol::IT
