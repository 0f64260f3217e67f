#pragma once

#include "protocol/port/MsgBase.h"

#include <cstdint>

namespace Kesta::Protocol::IT {

// The answer to a request, body u16 result (0 for success). One Write/Read pair serves every
// acknowledgement of this shape; each is constructed with its own message id.
class CAckBase : public Port::CMsgBase {
public:
    // The result until one is read.
    static constexpr uint16_t kNoResult = 21;

    uint32_t Write(CBitStreamO& stream) override;
    uint32_t Read(CBitStreamI& stream) override;

    uint32_t GetMsgId() const { return m_msgId; }

    uint16_t result = kNoResult;

protected:
    CAckBase(Port::CProtocolBase& protocol, uint32_t msgId) : CMsgBase(protocol), m_msgId(msgId) {}

private:
    uint32_t m_msgId;
};

template <uint32_t Id>
class CAck : public CAckBase {
public:
    static constexpr uint32_t kId = Id;

    explicit CAck(Port::CProtocolBase& protocol) : CAckBase(protocol, Id) {}
};

}  // namespace Kesta::Protocol::IT
