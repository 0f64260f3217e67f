#pragma once

#include "protocol/port/MsgBase.h"

#include <cstdint>

namespace Kesta::Port {

// A message of a message set: its Write and Read frame its body with the port's header and
// trailer, so that a message only says what its body holds, in the form that the port reports
// (8-bit or 7-bit).
class CBodyMsg : public CMsgBase {
public:
    uint32_t Write(CBitStreamO& stream) final
    {
        bool sevenBit = false;
        WriteHeader(stream, m_msgId, sevenBit);
        WriteBody(stream, sevenBit);
        WriteTrailer(stream);
        return stream.GetBitPos() / 8;
    }

    uint32_t Read(CBitStreamI& stream) final
    {
        MsgHeader header;
        ReadHeader(stream, &header);
        ReadBody(stream, header.sevenBit);
        ReadTrailer(stream);
        return stream.GetBitPos() / 8;
    }

    uint32_t GetMsgId() const { return m_msgId; }

protected:
    CBodyMsg(CProtocolBase& protocol, uint32_t msgId) : CMsgBase(protocol), m_msgId(msgId) {}

    // The body's fields, in order; nothing for a message without a body.
    virtual void WriteBody(CBitStreamO&, bool /*sevenBit*/) {}
    virtual void ReadBody(CBitStreamI&, bool /*sevenBit*/) {}

private:
    uint32_t m_msgId;
};

// A message without a body: a query or a request that says everything by its id. Each message
// set derives its own named classes from it.
template <uint32_t Id>
class CEmptyMsg : public CBodyMsg {
public:
    static constexpr uint32_t kId = Id;

    explicit CEmptyMsg(CProtocolBase& protocol) : CBodyMsg(protocol, Id) {}
};

}  // namespace Kesta::Port
