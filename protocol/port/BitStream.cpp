/*
 * Implements the bit streams: a writer and a reader that address a caller's buffer bit by bit.
 * Each checks every field against the stream's size before touching memory, and advances the
 * position by the field's width whether or not it fit. Wide values are split into 8-bit pieces,
 * most significant first. WriteSmall places each piece and ReadSmall fetches it, each across at
 * most two bytes.
 */
#include "protocol/port/BitStream.h"

#include <cstring>

namespace Kesta {

uint32_t CBitStreamBase::Seek(uint32_t bitPosition)
{
    const uint32_t previous = m_position;
    m_position = bitPosition;
    return previous;
}

void CBitStreamBase::Skip(uint64_t bitCount)
{
    // The sum is taken in 64 bits and clamped to UINT32_MAX so a huge skip cannot wrap to a small
    // position. For example, position 100 plus 2^32 bits stays at UINT32_MAX, which lies past any
    // smaller size.
    const uint64_t next = uint64_t{m_position} + bitCount;
    m_position = next > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(next);
}

bool CBitStreamBase::Admit(uint32_t bitPosition, uint64_t bitCount)
{
    if (Fits(bitPosition, bitCount))
        return true;
    m_overrun = true;
    return false;
}

void CBitStreamO::WriteSmall(uint32_t bitPosition, uint32_t value, uint32_t bitCount)
{
    // offset counts bits from the most significant bit of the byte; the value either fits in that
    // byte or spills into the next.
    const uint32_t offset = bitPosition % 8;
    uint8_t* byte = m_buffer + bitPosition / 8;
    // Masking keeps only the low bitCount bits so higher bits of value cannot leak into
    // neighbouring fields. bitCount is 1 to 8 here, so the shift stays below 32.
    value &= (1u << bitCount) - 1;
    // For example, with offset 2 and 3 bits: shift is 8-2-3=3, mask is 7<<3=0x38, and only those
    // three bits of the byte change.
    if (offset + bitCount <= 8) {
        const uint32_t shift = 8 - offset - bitCount;
        const uint32_t mask = ((1u << bitCount) - 1) << shift;
        byte[0] = static_cast<uint8_t>((byte[0] & ~mask) | (value << shift));
        return;
    }
    // Split case, for example offset 5 with 8 bits: the top 3 bits of value fill the low 3 bits of
    // byte[0], and the remaining 5 fill the top of byte[1].
    const uint32_t firstBits = 8 - offset;
    const uint32_t secondBits = bitCount - firstBits;
    const uint32_t firstMask = (1u << firstBits) - 1;
    byte[0] = static_cast<uint8_t>((byte[0] & ~firstMask) | (value >> secondBits));
    const uint32_t secondShift = 8 - secondBits;
    const uint32_t secondMask = ((1u << secondBits) - 1) << secondShift;
    byte[1] = static_cast<uint8_t>((byte[1] & ~secondMask) | ((value << secondShift) & secondMask));
}

void CBitStreamO::WriteBitsAt(uint32_t bitPosition, uint32_t value, uint32_t bitCount)
{
    // The whole field is admitted before any byte is touched, so a field that does not fit writes
    // nothing, never a partial prefix.
    if (bitCount == 0 || bitCount > 32 || !Admit(bitPosition, bitCount))
        return;
    // Peels 8-bit chunks from the top. For 20 bits it writes bits 19..12, then 11..4, then the
    // last 4 bits.
    while (bitCount > 8) {
        bitCount -= 8;
        WriteSmall(bitPosition, value >> bitCount, 8);
        bitPosition += 8;
    }
    WriteSmall(bitPosition, value, bitCount);
}

void CBitStreamO::WriteU8(uint8_t value)
{
    WriteBitsAt(m_position, value, 8);
    // Skip runs even when the write was refused, so later fields keep their offsets and the
    // overrun is reported once at the end.
    Skip(8);
}

void CBitStreamO::WriteU16(uint16_t value)
{
    WriteBitsAt(m_position, value, 16);
    Skip(16);
}

void CBitStreamO::WriteU32(uint32_t value)
{
    WriteBitsAt(m_position, value, 32);
    Skip(32);
}

void CBitStreamO::WriteBytes(const uint8_t* data, uint32_t len)
{
    const uint64_t bitCount = uint64_t{len} * 8;
    // len 0 writes nothing, and a block that does not fit is refused whole.
    if (len != 0 && Admit(m_position, bitCount)) {
        // memcpy is used only at a byte boundary; otherwise each byte straddles two buffer bytes
        // through WriteSmall.
        if (m_position % 8 == 0) {
            std::memcpy(m_buffer + m_position / 8, data, len);
        } else {
            for (uint32_t i = 0; i < len; ++i)
                WriteSmall(m_position + 8 * i, data[i], 8);
        }
    }
    // Advances by the block's width even on refusal, like the fixed-width writes.
    Skip(bitCount);
}

uint32_t CBitStreamI::ReadSmall(uint32_t bitPosition, uint32_t bitCount) const
{
    const uint32_t offset = bitPosition % 8;
    const uint8_t* byte = m_buffer + bitPosition / 8;
    // The first byte goes into the upper half of a 16-bit window. The next byte is loaded only
    // when the field crosses into it, so a field ending at the last byte never reads beyond the
    // buffer.
    uint32_t window = static_cast<uint32_t>(byte[0]) << 8;
    if (offset + bitCount > 8)
        window |= byte[1];
    // For example, with offset 6 and 4 bits, the shift 16-6-4=6 moves the field's last bit to bit
    // 0, and the mask keeps 4 bits.
    return (window >> (16 - offset - bitCount)) & ((1u << bitCount) - 1);
}

uint32_t CBitStreamI::PeekBits(uint32_t bitPosition, uint32_t bitCount) const
{
    // Uses Fits rather than Admit, so a peek outside the stream returns 0 without recording an
    // overrun.
    if (bitCount == 0 || bitCount > 32 || !Fits(bitPosition, bitCount))
        return 0;
    uint32_t value = 0;
    while (bitCount > 8) {
        value = (value << 8) | ReadSmall(bitPosition, 8);
        bitPosition += 8;
        bitCount -= 8;
    }
    return (value << bitCount) | ReadSmall(bitPosition, bitCount);
}

uint32_t CBitStreamI::ReadBits(uint32_t bitCount)
{
    // Only 1 to 8 bits are read. A zero or wider count yields 0 without being recorded as a
    // refusal, yet the position still moves by bitCount.
    const bool valid = bitCount >= 1 && bitCount <= 8 && Admit(m_position, bitCount);
    const uint32_t value = valid ? PeekBits(m_position, bitCount) : 0;
    Skip(bitCount);
    return value;
}

uint8_t CBitStreamI::ReadU8()
{
    return static_cast<uint8_t>(ReadBits(8));
}

// The wide reads take the whole field or nothing, so that a truncated field reads as zero
// rather than as its leading bytes.
uint16_t CBitStreamI::ReadU16()
{
    const uint32_t value = Admit(m_position, 16) ? PeekBits(m_position, 16) : 0;
    Skip(16);
    return static_cast<uint16_t>(value);
}

uint32_t CBitStreamI::ReadU32()
{
    const uint32_t value = Admit(m_position, 32) ? PeekBits(m_position, 32) : 0;
    Skip(32);
    return value;
}

const uint8_t* CBitStreamI::ReadBytes(uint32_t len)
{
    const uint64_t bitCount = uint64_t{len} * 8;
    // Only whole bytes can be handed out: an unaligned array is refused like one that does not fit.
    const bool aligned = m_position % 8 == 0;
    // An unaligned position is marked overrun whatever the length, even for len 0.
    if (!aligned)
        m_overrun = true;
    const uint8_t* data =
        aligned && Admit(m_position, bitCount) ? m_buffer + m_position / 8 : nullptr;
    // Advances by len bytes even on refusal, keeping the reader's position in step with the frame
    // layout.
    Skip(bitCount);
    return data;
}

}  // namespace Kesta
