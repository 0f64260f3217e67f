#pragma once

#include "protocol/port/BodyMsg.h"

#include <cstdint>

namespace Kesta::Protocol::UI {

// An answer whose body is one u32 result, 0 for success. Until one is read it says failure.
template <uint32_t Id>
class CResultMsg : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = Id;

    explicit CResultMsg(Port::CProtocolBase& protocol) : CBodyMsg(protocol, Id) {}

    uint32_t result = 1;

private:
    void WriteBody(CBitStreamO& stream, bool) override { stream.WriteU32(result); }
    void ReadBody(CBitStreamI& stream, bool) override { result = stream.ReadU32(); }
};

// Begins and ends the computer's use of the instrument's display; each is answered by its
// acknowledgement.

class CReqBegin : public Port::CEmptyMsg<0> {
public:
    using CEmptyMsg::CEmptyMsg;
};

class CAckBegin : public CResultMsg<1> {
public:
    using CResultMsg::CResultMsg;
};

class CReqEnd : public Port::CEmptyMsg<2> {
public:
    using CEmptyMsg::CEmptyMsg;
};

class CAckEnd : public CResultMsg<3> {
public:
    using CResultMsg::CResultMsg;
};

}  // namespace Kesta::Protocol::UI
