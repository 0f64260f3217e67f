#include "protocol/port/FieldCodec.h"

#include "protocol/port/MIDIStream.h"

#include <array>

namespace Kesta {

namespace {

// Bytes that valueBits bits take in the 7-bit form, pad bits included.
constexpr uint64_t SevenBitBytes(uint64_t valueBits)
{
    return (valueBits + 6) / 7;
}

// Whether a 7-bit field of fieldBytes bytes can start at the position. If not, the field is
// refused: the stream moves past it and records the overrun.
bool AdmitSevenBitField(CBitStreamBase& stream, uint64_t fieldBytes)
{
    const uint32_t start = stream.GetBitPos();
    if (start % 8 == 0 && stream.Fits(start, fieldBytes * 8))
        return true;
    stream.MarkOverrun();
    stream.Skip(fieldBytes * 8);
    return false;
}

template <typename Fill>
void WriteSevenBit(CBitStreamO& stream, uint64_t valueBits, Fill fill)
{
    const uint32_t start = stream.GetBitPos();
    if (!AdmitSevenBitField(stream, SevenBitBytes(valueBits)))
        return;
    CMIDIStreamO view(stream);
    fill(view);
    while (view.GetBitCount() % 7 != 0)
        view.WriteBit(false);
    stream.Seek(start + 8 * view.GetBytesUsed());
}

// Pad bits are consumed whatever their values.
template <typename Take>
bool ReadSevenBit(CBitStreamI& stream, uint64_t valueBits, Take take)
{
    const uint32_t start = stream.GetBitPos();
    if (!AdmitSevenBitField(stream, SevenBitBytes(valueBits)))
        return false;
    CMIDIStreamI view(stream);
    take(view);
    while (view.GetBitCount() % 7 != 0)
        view.ReadBit();
    stream.Seek(start + 8 * view.GetBytesUsed());
    return true;
}

}  // namespace

void WriteField16(bool sevenBit, CBitStreamO& stream, uint16_t value)
{
    if (!sevenBit)
        return stream.WriteU16(value);
    WriteSevenBit(stream, 16, [value](CMIDIStreamO& view) { view.WriteBits(value, 16); });
}

uint16_t ReadField16(bool sevenBit, CBitStreamI& stream)
{
    if (!sevenBit)
        return stream.ReadU16();
    uint16_t value = 0;
    ReadSevenBit(stream, 16, [&value](CMIDIStreamI& view) {
        value = static_cast<uint16_t>(view.ReadBits(16));
    });
    return value;
}

void WriteField32(bool sevenBit, CBitStreamO& stream, uint32_t value)
{
    if (!sevenBit)
        return stream.WriteU32(value);
    WriteSevenBit(stream, 32, [value](CMIDIStreamO& view) { view.WriteBits(value, 32); });
}

uint32_t ReadField32(bool sevenBit, CBitStreamI& stream)
{
    if (!sevenBit)
        return stream.ReadU32();
    uint32_t value = 0;
    ReadSevenBit(stream, 32, [&value](CMIDIStreamI& view) { value = view.ReadBits(32); });
    return value;
}

void WriteFieldBytes(bool sevenBit, CBitStreamO& stream, const uint8_t* data, uint32_t len)
{
    if (!sevenBit)
        return stream.WriteBytes(data, len);
    WriteSevenBit(stream, uint64_t{len} * 8, [data, len](CMIDIStreamO& view) {
        for (uint32_t i = 0; i < len; ++i)
            view.WriteByte(data[i]);
    });
}

const uint8_t* ReadFieldBytes(bool sevenBit, CBitStreamI& stream, uint32_t len)
{
    if (!sevenBit)
        return stream.ReadBytes(len);
    // One decode buffer per thread: a received array is handled before the next is read.
    thread_local std::array<uint8_t, kMaxSevenBitArray> decoded;
    if (len > decoded.size()) {
        stream.MarkOverrun();
        stream.Skip(SevenBitBytes(uint64_t{len} * 8) * 8);
        return nullptr;
    }
    const bool read = ReadSevenBit(stream, uint64_t{len} * 8, [len](CMIDIStreamI& view) {
        for (uint32_t i = 0; i < len; ++i)
            decoded[i] = view.ReadByte();
    });
    return read ? decoded.data() : nullptr;
}

}  // namespace Kesta
