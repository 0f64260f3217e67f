#pragma once

#include <cstdint>

namespace Kesta {

// Bit-addressed views over a caller's buffer. Bit position p is bit 7 - (p mod 8) of byte p / 8,
// so multi-bit values are most significant bit first and multi-byte values big-endian.
//
// The streams never touch memory outside [buffer, buffer + size / 8). A field that does not fit
// entirely inside the stream is not written (a writer) or reads as zero (a reader), and the
// position still advances by the field's width, so a caller learns of the overrun from
// HasOverrun() after a whole message instead of after every field.
class CBitStreamBase {
public:
    CBitStreamBase(uint8_t* buffer, uint32_t sizeInBits) : m_size(sizeInBits), m_buffer(buffer) {}
    virtual ~CBitStreamBase() = default;

    // Sets the position and returns the previous one.
    uint32_t Seek(uint32_t bitPosition);
    uint32_t GetBitPos() const { return m_position; }
    uint32_t GetBitSize() const { return m_size; }
    uint8_t* GetBuffer() const { return m_buffer; }

    // Moves the position forward without touching the buffer, saturating so that a huge field
    // can never wrap it back inside.
    void Skip(uint64_t bitCount);

    // True once a field was refused, or while the position lies beyond the end. A refusal stays
    // on record even if the stream is sought back inside.
    bool HasOverrun() const { return m_overrun || m_position > m_size; }
    // Records a field that could not be carried (the 7-bit codecs refuse some that would fit).
    void MarkOverrun() { m_overrun = true; }

    // Whether bitCount bits starting at bitPosition lie inside the stream.
    bool Fits(uint32_t bitPosition, uint64_t bitCount) const
    {
        return bitPosition <= m_size && bitCount <= m_size - bitPosition;
    }

protected:
    // Fits(), recording a refusal when it does not.
    bool Admit(uint32_t bitPosition, uint64_t bitCount);

    uint32_t m_size;
    uint32_t m_position = 0;
    uint8_t* m_buffer;
    bool m_overrun = false;
};

class CBitStreamO : public CBitStreamBase {
public:
    CBitStreamO(uint8_t* buffer, uint32_t sizeInBits) : CBitStreamBase(buffer, sizeInBits) {}

    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    // Writes the low bitCount (1 to 32) bits of value at bitPosition without moving the position.
    void WriteBitsAt(uint32_t bitPosition, uint32_t value, uint32_t bitCount);
    // Copies len whole bytes at the position and advances past them; one memcpy when the
    // position is byte-aligned.
    void WriteBytes(const uint8_t* data, uint32_t len);

private:
    void WriteSmall(uint32_t bitPosition, uint32_t value, uint32_t bitCount);
};

class CBitStreamI : public CBitStreamBase {
public:
    CBitStreamI(const uint8_t* buffer, uint32_t sizeInBits)
        : CBitStreamBase(const_cast<uint8_t*>(buffer), sizeInBits)
    {
    }

    // A reader never writes: its buffer is handed out read-only.
    const uint8_t* GetBuffer() const { return m_buffer; }

    // Reads 1 to 8 bits at the position, right-aligned, and advances.
    uint32_t ReadBits(uint32_t bitCount);
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    // Reads 1 to 32 bits at bitPosition without moving the position.
    uint32_t PeekBits(uint32_t bitPosition, uint32_t bitCount) const;
    // Returns a pointer to len whole bytes at the (byte-aligned) position and advances past them;
    // null when they do not lie inside the stream.
    const uint8_t* ReadBytes(uint32_t len);

private:
    uint32_t ReadSmall(uint32_t bitPosition, uint32_t bitCount) const;
};

}  // namespace Kesta
