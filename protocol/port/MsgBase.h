#pragma once

#include "protocol/port/BitStream.h"
#include "protocol/port/MsgHeader.h"

#include <cstdint>

namespace Kesta::Port {

class CProtocolBase;

// Base of every message. A message lives for one send or one handler call and never owns a
// buffer. Its Write is: WriteHeader, the fields in the reported form, WriteTrailer, return
// GetBitPos() / 8. Its Read (stream at the first body byte) is: ReadHeader, the fields in the
// header's form, ReadTrailer, return GetBitPos() / 8. If the stream HasOverrun() afterwards (a
// frame too short for its message), the dispatcher reports a buffer size error to its protocol
// instead of calling the handler.
class CMsgBase {
public:
    explicit CMsgBase(CProtocolBase& protocol) : m_protocol(protocol) {}
    virtual ~CMsgBase() = default;

    // Writes the whole frame and returns its length in bytes.
    virtual uint32_t Write(CBitStreamO& stream) = 0;
    // Reads the whole frame and returns the number of bytes consumed.
    virtual uint32_t Read(CBitStreamI& stream) = 0;

    CProtocolBase& GetProtocol() const { return m_protocol; }

protected:
    // Frame primitives, lent by the protocol's port.
    void WriteHeader(CBitStreamO& stream, uint32_t msgId, bool& sevenBitOut);
    void WriteTrailer(CBitStreamO& stream);
    void ReadHeader(CBitStreamI& stream, MsgHeader* headerOut);
    void ReadTrailer(CBitStreamI& stream);

private:
    CProtocolBase& m_protocol;
};

}  // namespace Kesta::Port
