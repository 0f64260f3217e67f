#pragma once

#include "protocol/it/AckBase.h"
#include "protocol/it/RangeRequest.h"

#include <cstdint>

namespace Kesta::Protocol::IT {

// A block transfer into a memory region: a begin with the target address and the total length,
// data messages that carry that many bytes between them, and an end with their 16-bit byte sum.
// Each request is acknowledged before the next is sent.

class CReqXfrBegin : public CRangeRequest<2> {
public:
    using CRangeRequest::CRangeRequest;
};

class CAckXfrBegin : public CAck<3> {
public:
    using CAck::CAck;
};

// Body: u32 length, then length bytes of data. The data is never copied: it points at the
// sender's block while writing, and into the received frame (or the shared 7-bit decode buffer)
// while a received message is handled.
class CReqXfrData : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 4;

    explicit CReqXfrData(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint32_t length = 0;
    const uint8_t* data = nullptr;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

class CAckXfrData : public CAck<5> {
public:
    using CAck::CAck;
};

// Body: u16 checksum, the low 16 bits of the sum of all data bytes of the transfer.
class CReqXfrEnd : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 6;

    explicit CReqXfrEnd(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint16_t checksum = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

class CAckXfrEnd : public CAck<7> {
public:
    using CAck::CAck;
};

}  // namespace Kesta::Protocol::IT
