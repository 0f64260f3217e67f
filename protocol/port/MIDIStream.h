#pragma once

#include "protocol/port/BitStream.h"

#include <cstdint>

namespace Kesta {

// Seven-bit views over a bit stream, for links that reserve bytes with bit 7 set. A view starts
// at the byte that holds its parent's position; its bit k is bit 6 - (k mod 7) of byte k / 7, and
// bit 7 of every byte it writes is cleared. A view keeps inside its parent's buffer: a bit that
// falls outside is dropped (reads as zero) and the parent is marked overrun. The parent's
// position is not moved; the field codecs seek it past GetBytesUsed() afterwards.
class CMIDIStreamO {
public:
    explicit CMIDIStreamO(CBitStreamO& parent);
    virtual ~CMIDIStreamO() = default;

    void WriteBit(bool bit);
    // The eight bits of value, most significant first.
    void WriteByte(uint8_t value);
    // The low bitCount (up to 32) bits of value, most significant first.
    void WriteBits(uint32_t value, uint32_t bitCount);

    uint32_t GetBitCount() const { return m_bitCount; }
    uint32_t GetBytesUsed() const { return m_bitCount / 7; }

private:
    CBitStreamO& m_parent;
    uint8_t* m_data;
    uint32_t m_capacity;  // bytes of the parent's buffer from m_data on
    uint32_t m_bitCount = 0;
};

class CMIDIStreamI {
public:
    explicit CMIDIStreamI(CBitStreamI& parent);
    virtual ~CMIDIStreamI() = default;

    bool ReadBit();
    uint8_t ReadByte();
    // Up to 32 bits, most significant first, right-aligned.
    uint32_t ReadBits(uint32_t bitCount);

    uint32_t GetBitCount() const { return m_bitCount; }
    uint32_t GetBytesUsed() const { return m_bitCount / 7; }

private:
    CBitStreamI& m_parent;
    const uint8_t* m_data;
    uint32_t m_capacity;  // bytes of the parent's buffer from m_data on
    uint32_t m_bitCount = 0;
};

}  // namespace Kesta
