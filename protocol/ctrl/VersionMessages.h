#pragma once

#include "protocol/ctrl/Firmware.h"
#include "protocol/port/BodyMsg.h"

#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// Asks which firmware runs and in which version.
class CQryVersion : public Port::CEmptyMsg<0> {
public:
    using CEmptyMsg::CEmptyMsg;
};

// Body: u8, u8, u16, u8 mode, u8, u16, u16, u32. Only the mode (the running firmware, see
// Firmware) means anything to the computer; the other fields are kept by their position. In the
// 7-bit form every u8 is written masked to its low 7 bits.
class CRpyVersion : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 1;

    explicit CRpyVersion(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint8_t opaque1 = 0;
    uint8_t opaque2 = 0;
    uint16_t opaque3 = 0;
    uint8_t mode = 0;
    uint8_t opaque5 = 0;
    uint16_t opaque6 = 0;
    uint16_t opaque7 = 0;
    uint32_t opaque8 = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

// Asks the version and build of one firmware component (see Firmware). Body: u8 component.
class CQryVersionSpec : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 6;

    explicit CQryVersionSpec(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint8_t component = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

// Body: u8 result, u16 version (in hundredths), u16 build. Until a reply is read it says that
// the instrument cannot report the component.
class CRpyVersionSpec : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 7;
    // The instrument cannot report the version and build of that component.
    static constexpr uint8_t kNotReported = 3;

    explicit CRpyVersionSpec(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint8_t result = kNotReported;
    uint16_t version = 0xFFFF;
    uint16_t build = 0xFFFF;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

}  // namespace Kesta::Protocol::Ctrl
