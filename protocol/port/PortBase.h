#pragma once

#include "protocol/port/BitStream.h"
#include "protocol/port/MsgHeader.h"
#include "protocol/port/PortError.h"

#include <array>
#include <cstdint>
#include <string>

namespace Kesta::Port {

class CProtocolBase;

// One connection to one instrument. Holds 16 protocol slots indexed by protocol id (empty slots
// hold CProtocolDummy), decodes received frames and routes them, lends the frame primitives to
// the messages, sends frames and tells every slot when it opens, closes or fails.
// It never owns its protocols.
class CPortBase {
public:
    static constexpr uint32_t kProtocolSlots = 16;
    // Returned by RegisterProtocol when it refuses the protocol.
    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;
    // Returned by Send when the send could not be started.
    static constexpr uint32_t kSendFailure = 0xFFFFFFFF;

    CPortBase();
    virtual ~CPortBase() = default;

    CPortBase(const CPortBase&) = delete;
    CPortBase& operator=(const CPortBase&) = delete;

    // Stores the protocol in slot GetProtocolId(), replacing any other, and returns the slot;
    // kNoSlot for null or an id above 15.
    virtual uint32_t RegisterProtocol(CProtocolBase* protocol);
    // Empties the protocol's slot if it still holds this protocol.
    virtual void UnregisterProtocol(CProtocolBase* protocol);
    // Decodes and dispatches one received frame; returns a port error code, 0 on success.
    virtual uint32_t OnFrame(CBitStreamI& stream) = 0;
    // Sends the frame synchronously: 0 on success, 1 on failure.
    virtual uint32_t SendSync(CProtocolBase* protocol, CBitStreamO& stream) = 0;
    // Starts an asynchronous send of the first GetBitPos() / 8 bytes of the stream's buffer;
    // returns its sequence number, or kSendFailure.
    virtual uint32_t Send(CProtocolBase* protocol, CBitStreamO& stream) = 0;
    virtual uint32_t GetHeaderSize() const = 0;
    virtual uint32_t GetTrailerSize() const = 0;
    // The largest frame that the port can carry.
    virtual uint32_t GetMaxMessageSize() const = 0;
    // Text for codes other than 1 to 7.
    virtual std::string GetPortErrorText(const PortError& error) const = 0;

    // Frame primitives. ReadHeader copies the header of the frame being dispatched into
    // headerOut (when given) without moving the stream. WriteHeader writes the header after
    // room for the length and reports the body form. WriteTrailer fills in the length and
    // appends the CRC; ReadTrailer consumes the CRC.
    virtual void ReadHeader(CProtocolBase& protocol, CBitStreamI& stream, MsgHeader* headerOut) = 0;
    virtual void WriteHeader(CProtocolBase& protocol, CBitStreamO& stream, uint32_t msgId,
                             bool& sevenBitOut) = 0;
    virtual void ReadTrailer(CProtocolBase& protocol, CBitStreamI& stream) = 0;
    virtual void WriteTrailer(CProtocolBase& protocol, CBitStreamO& stream) = 0;

    // The fixed texts for codes 1 to 7, otherwise GetPortErrorText.
    std::string GetErrorText(const PortError& error) const;
    // Whether the protocol is in any slot; false for null.
    bool IsRegistered(const CProtocolBase* protocol) const;

    // OnPortOpen, OnPortClose, OnError on all 16 slots in slot order, empty slots included.
    void NotifyOpen();
    void NotifyClose();
    void NotifyError(const PortError& error);

protected:
    // Hands a decoded frame to the protocol in slot header.protocolId (at most 15), with header
    // as the current header for the time of the dispatch.
    void DispatchFrame(CBitStreamI& stream, const MsgHeader& header);

    const MsgHeader& GetCurrentHeader() const { return m_currentHeader; }

private:
    std::array<CProtocolBase*, kProtocolSlots> m_protocols;
    MsgHeader m_currentHeader{};
};

}  // namespace Kesta::Port
