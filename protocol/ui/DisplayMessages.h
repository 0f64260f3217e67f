#pragma once

#include "protocol/port/BodyMsg.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Kesta::Protocol::UI {

// A line of text for the display. Body: u8, u8, u8 (opaque; this system writes 0), u32 length,
// then length bytes of text without a terminator. At most kMaxSentLength bytes are sent; of a
// received text the first kMaxKeptLength bytes are kept and the rest is stepped over.
class CReqText : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 6;
    static constexpr uint32_t kMaxSentLength = 33;
    static constexpr uint32_t kMaxKeptLength = 32;

    explicit CReqText(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    // Holds the first kMaxSentLength bytes of text.
    void SetText(std::string_view text);
    std::string_view GetText() const { return {m_text.data(), m_length}; }
    // The text with a terminating zero.
    const char* GetCText() const { return m_text.data(); }

    uint8_t opaque1 = 0;
    uint8_t opaque2 = 0;
    uint8_t opaque3 = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;

    std::array<char, kMaxSentLength + 1> m_text{};
    uint32_t m_length = 0;
};

// A progress value for the display. Body: u8 (opaque, 0), u8 flag, u8 (opaque, 0), u8 percent.
class CReqProgress : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 7;

    explicit CReqProgress(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    uint8_t opaque1 = 0;
    uint8_t flag = 0;
    uint8_t opaque3 = 0;
    uint8_t percent = 0;

private:
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

}  // namespace Kesta::Protocol::UI
