#pragma once

#include "protocol/port/MsgBase.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Kesta::Protocol::UI {

// A line of text for the display. Body: u8, u8, u8 (opaque; this system writes 0), u32 length,
// then length bytes of text without a terminator.
class CReqText : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = 6;
    // The longest text that is sent, and the longest part of a received text that is kept.
    static constexpr uint32_t kMaxSentLength = 33;
    static constexpr uint32_t kMaxKeptLength = 32;

    explicit CReqText(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override;
    // Keeps the first kMaxKeptLength bytes of the text and steps over the rest.
    uint32_t Read(CBitStreamI& stream) override;

    // Holds the first kMaxSentLength bytes of text.
    void SetText(std::string_view text);
    std::string_view GetText() const { return {m_text.data(), m_length}; }
    // The text with a terminating zero.
    const char* GetCText() const { return m_text.data(); }

    uint8_t opaque1 = 0;
    uint8_t opaque2 = 0;
    uint8_t opaque3 = 0;

private:
    std::array<char, kMaxSentLength + 1> m_text{};
    uint32_t m_length = 0;
};

// A progress value for the display. Body: u8 (opaque, 0), u8 flag, u8 (opaque, 0), u8 percent.
class CReqProgress : public Port::CMsgBase {
public:
    static constexpr uint32_t kId = 7;

    explicit CReqProgress(Port::CProtocolBase& protocol) : CMsgBase(protocol) {}

    uint32_t Write(CBitStreamO& stream) override;
    uint32_t Read(CBitStreamI& stream) override;

    uint8_t opaque1 = 0;
    uint8_t flag = 0;
    uint8_t opaque3 = 0;
    uint8_t percent = 0;
};

}  // namespace Kesta::Protocol::UI
