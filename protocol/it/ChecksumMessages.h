/*
 * Declares the checksum request and reply (ids 12 and 13), whose fields are carried as they are,
 * and the body-less request to update the reference checksum (id 18) with its acknowledgement (id
 * 19). The two classes with bodies implement WriteBody and ReadBody in their source file. The
 * other two get all their framing from CEmptyMsg and CAck.
 */
#pragma once

#include "protocol/it/AckBase.h"
#include "protocol/port/BodyMsg.h"

#include <cstdint>

namespace Kesta::Protocol::IT {

// Body: u8, u8, u32, u32; none of them means anything to the computer.
class CReqChecksum : public Port::CBodyMsg {
public:
    // CITBase::Dispatch switches on this id, so it must stay distinct from every other IT message
    // id.
    static constexpr uint32_t kId = 12;

    explicit CReqChecksum(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint8_t opaque1 = 0;
    uint8_t opaque2 = 0;
    uint32_t opaque3 = 0;
    uint32_t opaque4 = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

// Body: u8, u32.
class CRpyChecksum : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 13;

    explicit CRpyChecksum(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint8_t opaque1 = 0;
    uint32_t opaque2 = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

// Inherits CEmptyMsg's constructor, so it has no body and is known by id 18 alone.
class CReqUpdRefChecksum : public Port::CEmptyMsg<18> {
public:
    using CEmptyMsg::CEmptyMsg;
};

// Its body is CAckBase's u16 result, which stays kNoResult until a reply is read into it.
class CAckUpdRefChecksum : public CAck<19> {
public:
    using CAck::CAck;
};

}  // namespace Kesta::Protocol::IT
