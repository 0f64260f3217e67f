#pragma once

#include "protocol/port/BitStream.h"
#include "protocol/port/MsgHeader.h"
#include "protocol/port/PortError.h"

#include <cstdint>
#include <string>

namespace Kesta::Port {

class CPortBase;

// A message set spoken over a port. The port routes each received frame to the protocol whose
// GetProtocolId() is the frame's protocol id. A protocol does not own its port; it must be
// unregistered and destroyed before the port.
class CProtocolBase {
public:
    CProtocolBase(CPortBase* port, uint32_t version) : m_version(version), m_port(port) {}
    virtual ~CProtocolBase() = default;

    CProtocolBase(const CProtocolBase&) = delete;
    CProtocolBase& operator=(const CProtocolBase&) = delete;

    // An asynchronous send of this protocol completed; sequence is what Send returned for it.
    virtual void OnSent(uint32_t sequence);
    // Decodes and handles one received frame; the stream stands at the first body byte.
    virtual void Dispatch(CBitStreamI& stream, const MsgHeader& header) = 0;
    virtual void OnPortOpen();
    virtual void OnPortClose();
    virtual void OnError(const PortError& error);
    // The protocol's id, which is also its slot in the port (0 to 15).
    virtual uint32_t GetProtocolId() const = 0;

    uint32_t GetVersion() const { return m_version; }
    CPortBase* GetPort() const { return m_port; }

    std::string GetErrorText(const PortError& error) const;

    // Sends the first GetBitPos() / 8 bytes of the stream's buffer through the port. Returns the
    // send's sequence number, or CPortBase::kSendFailure. A frame that overran its buffer is not
    // sent: the port's protocols get "Send failed" instead.
    uint32_t Send(CBitStreamO& stream);

    // The port's frame primitives, for CMsgBase. Without a port no frame can be formed: the
    // stream is marked overrun, so the frame is never sent or handled.
    void WriteHeader(CBitStreamO& stream, uint32_t msgId, bool& sevenBitOut);
    void WriteTrailer(CBitStreamO& stream);
    void ReadHeader(CBitStreamI& stream, MsgHeader* headerOut);
    void ReadTrailer(CBitStreamI& stream);

private:
    uint32_t m_version;
    CPortBase* m_port;
};

}  // namespace Kesta::Port
