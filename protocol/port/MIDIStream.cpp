/*
 * Implements the two seven-bit views. Each view takes a pointer to the byte that holds its
 * parent's position and the number of bytes left from there. Its running bit count then gives a
 * byte index (count / 7) and a mask within bits 6 to 0. A bit outside the buffer marks the parent
 * overrun instead of touching memory.
 */
#include "protocol/port/MIDIStream.h"

namespace Kesta {

namespace {

// Bytes of the parent's buffer from the byte that holds its position to the end.
uint32_t BytesFrom(const CBitStreamBase& parent)
{
    const uint32_t sizeBytes = parent.GetBitSize() / 8;
    const uint32_t startByte = parent.GetBitPos() / 8;
    // Zero when the position is at or past the last whole byte; for example, a size of 80 bits and
    // a position of 80 give 0.
    return startByte < sizeBytes ? sizeBytes - startByte : 0;
}

uint8_t* StartOf(const CBitStreamBase& parent)
{
    // Null when no byte is left, so the pointer is never formed past the buffer; the capacity
    // check then refuses every access.
    return BytesFrom(parent) != 0 ? parent.GetBuffer() + parent.GetBitPos() / 8 : nullptr;
}

uint8_t BitMask(uint32_t bitCount)
{
    // Bit 0 of each group of seven maps to 0x40 and bit 6 to 0x01. For example, count 9 gives 9 %
    // 7 = 2, so mask 0x10 in byte 9 / 7 = 1.
    return static_cast<uint8_t>(0x40u >> (bitCount % 7));
}

}  // namespace

CMIDIStreamO::CMIDIStreamO(CBitStreamO& parent)
    : m_parent(parent)
    , m_data(StartOf(parent))
    , m_capacity(BytesFrom(parent))
{
}

void CMIDIStreamO::WriteBit(bool bit)
{
    const uint32_t index = m_bitCount / 7;
    if (index < m_capacity) {
        const uint8_t mask = BitMask(m_bitCount);
        // Keeps the byte's other payload bits and clears bit 7 and the target bit, so every byte
        // written stays below 0x80.
        const uint8_t kept = static_cast<uint8_t>(m_data[index] & 0x7F & ~mask);
        m_data[index] = bit ? static_cast<uint8_t>(kept | mask) : kept;
    } else {
        m_parent.MarkOverrun();
    }
    // The count stops at UINT32_MAX instead of wrapping to zero, which would send later bits back
    // to byte 0.
    if (m_bitCount != UINT32_MAX)
        ++m_bitCount;
}

void CMIDIStreamO::WriteByte(uint8_t value)
{
    WriteBits(value, 8);
}

void CMIDIStreamO::WriteBits(uint32_t value, uint32_t bitCount)
{
    for (uint32_t i = bitCount < 32 ? bitCount : 32; i-- > 0;)
        WriteBit(((value >> i) & 1u) != 0);
}

CMIDIStreamI::CMIDIStreamI(CBitStreamI& parent)
    : m_parent(parent)
    , m_data(StartOf(parent))
    , m_capacity(BytesFrom(parent))
{
}

bool CMIDIStreamI::ReadBit()
{
    const uint32_t index = m_bitCount / 7;
    bool bit = false;
    if (index < m_capacity)
        bit = (m_data[index] & BitMask(m_bitCount)) != 0;
    else
        m_parent.MarkOverrun();
    if (m_bitCount != UINT32_MAX)
        ++m_bitCount;
    return bit;
}

uint8_t CMIDIStreamI::ReadByte()
{
    return static_cast<uint8_t>(ReadBits(8));
}

uint32_t CMIDIStreamI::ReadBits(uint32_t bitCount)
{
    uint32_t value = 0;
    for (uint32_t i = bitCount < 32 ? bitCount : 32; i-- > 0;)
        value = (value << 1) | (ReadBit() ? 1u : 0u);
    return value;
}

}  // namespace Kesta
