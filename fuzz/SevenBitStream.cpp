// The 7-bit views and the field codecs over any bytes, driven by a script (StreamScript.h): u16,
// u32 and byte-array fields in both body forms, 7-bit views anchored at any byte, positions
// between bytes and seeks to any bit. A 7-bit field reads as the bits that the bytes hold in the
// 7-bit form, its pad bits skipped. A field that does not lie wholly inside the stream, or starts
// between two bytes, or is a 7-bit array longer than the decode buffer, reads as nothing and
// leaves the stream overrun; the position moves past the field's width either way. A view reads
// zero past the stream's end and leaves the stream overrun.

#include "fuzz/StreamScript.h"
#include "protocol/port/BitStream.h"
#include "protocol/port/FieldCodec.h"
#include "protocol/port/MIDIStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace {

using Fuzz::BitsAt;
using Fuzz::Broken;
using Fuzz::Inside;
using Fuzz::SevenBitStep;

// Bits first to first + count - 1 of a 7-bit view that starts at byte anchor: bit k is bit
// 6 - k mod 7 of byte anchor + k / 7, and zero past the bytes.
uint32_t SevenBitsAt(std::span<const uint8_t> bytes, uint64_t anchor, uint64_t first,
                     uint32_t count)
{
    uint32_t value = 0;
    for (uint64_t k = first; k < first + count; ++k) {
        const uint64_t byte = anchor + k / 7;
        const uint32_t bit = byte < bytes.size() ? (bytes[byte] >> (6 - k % 7)) & 1u : 0;
        value = value << 1 | bit;
    }
    return value;
}

// What a field of that many value bits takes in the given form, in bits.
uint64_t FieldWidth(bool sevenBit, uint64_t valueBits)
{
    return sevenBit ? (valueBits + 6) / 7 * 8 : valueBits;
}

// Whether a field of that many value bits starting at start is read, rather than refused.
bool Admitted(const Kesta::CBitStreamI& stream, bool sevenBit, uint32_t start, uint64_t valueBits)
{
    const bool aligned = !sevenBit || start % 8 == 0;
    return aligned && Inside(stream.GetBitSize(), start, FieldWidth(sevenBit, valueBits));
}

// A field read whole must hold the bytes' bits in its form; a refused one reads as zero and
// leaves the stream overrun.
void ExpectField(const Kesta::CBitStreamI& stream, std::span<const uint8_t> bytes, bool sevenBit,
                 uint32_t start, uint32_t valueBits, uint32_t value)
{
    if (Admitted(stream, sevenBit, start, valueBits)) {
        const uint32_t held = sevenBit ? SevenBitsAt(bytes, start / 8, 0, valueBits)
                                       : BitsAt(bytes, start, valueBits);
        if (value != held)
            Broken("a field read other bits than the stream holds", start);
    } else if (value != 0 || !stream.HasOverrun()) {
        Broken("a refused field was read", start);
    }
}

void ExpectPositionAfter(const Kesta::CBitStreamI& stream, uint32_t start, uint64_t width)
{
    if (stream.GetBitPos() != std::min<uint64_t>(start + width, UINT32_MAX))
        Broken("the position did not move past the field", start);
}

void ExpectBytes(const Kesta::CBitStreamI& stream, std::span<const uint8_t> bytes, bool sevenBit,
                 uint32_t start, uint32_t length, const uint8_t* got)
{
    // Arrays are handed out whole bytes only: in both forms they start on a byte.
    const uint64_t valueBits = uint64_t{length} * 8;
    const bool admitted = start % 8 == 0 && Admitted(stream, sevenBit, start, valueBits) &&
                          (!sevenBit || length <= Kesta::kMaxSevenBitArray);
    if (admitted != (got != nullptr))
        Broken("a byte array was refused that fits, or handed out that does not", start);
    if (!admitted && !stream.HasOverrun())
        Broken("a byte array refused left no overrun", start);
    for (uint32_t i = 0; got != nullptr && i < length; ++i) {
        const uint32_t held = sevenBit ? SevenBitsAt(bytes, start / 8, uint64_t{i} * 8, 8)
                                       : BitsAt(bytes, start + uint64_t{i} * 8, 8);
        if (got[i] != held)
            Broken("a byte array holds other bytes than the stream", start);
    }
    ExpectPositionAfter(stream, start, FieldWidth(sevenBit, valueBits));
}

// A 7-bit view as it reads: where it starts and how many bits it has read.
struct View {
    explicit View(Kesta::CBitStreamI& stream) : reader(stream), anchor(stream.GetBitPos() / 8) {}

    Kesta::CMIDIStreamI reader;
    uint64_t anchor;
    uint64_t bitsRead = 0;
};

void ExpectViewBits(const Kesta::CBitStreamI& stream, std::span<const uint8_t> bytes, View& view,
                    uint32_t count, uint32_t value)
{
    if (value != SevenBitsAt(bytes, view.anchor, view.bitsRead, count))
        Broken("a 7-bit view read other bits than the stream holds", view.anchor * 8);
    view.bitsRead += count;
    const bool pastEnd = view.anchor + (view.bitsRead - 1) / 7 >= bytes.size();
    if (view.reader.GetBitCount() != view.bitsRead || (pastEnd && !stream.HasOverrun()))
        Broken("a 7-bit view lost count, or read past the end unnoticed", view.anchor * 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::StreamScript script = Fuzz::StreamScript::Read({data, size});
    const std::span<const uint8_t> bytes = script.stream;
    Kesta::CBitStreamI stream(bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
    std::optional<View> view;
    for (const Fuzz::StreamScript::Step& step : script.steps) {
        const uint32_t at = stream.GetBitPos();
        const bool sevenBit = (step.argument & 1) != 0;
        switch (static_cast<SevenBitStep>(step.operation)) {
        case SevenBitStep::Field16:
            ExpectField(stream, bytes, sevenBit, at, 16, Kesta::ReadField16(sevenBit, stream));
            ExpectPositionAfter(stream, at, FieldWidth(sevenBit, 16));
            break;
        case SevenBitStep::Field32:
            ExpectField(stream, bytes, sevenBit, at, 32, Kesta::ReadField32(sevenBit, stream));
            ExpectPositionAfter(stream, at, FieldWidth(sevenBit, 32));
            break;
        case SevenBitStep::FieldBytes: {
            // Across the 1,024 bytes of the 7-bit decode buffer.
            const uint32_t n = step.argument >> 1;
            const uint32_t length = n <= 8 ? 2 * n : 1u << (n - 2);
            ExpectBytes(stream, bytes, sevenBit, at, length,
                        Kesta::ReadFieldBytes(sevenBit, stream, length));
            break;
        }
        case SevenBitStep::ViewBits:
        case SevenBitStep::ViewByte: {
            if (!view)
                view.emplace(stream);
            const bool bits = step.operation == static_cast<uint8_t>(SevenBitStep::ViewBits);
            const uint32_t count = bits ? step.argument + 1u : 8;
            const uint32_t value = bits ? view->reader.ReadBits(count) : view->reader.ReadByte();
            ExpectViewBits(stream, bytes, *view, count, value);
            break;
        }
        case SevenBitStep::NewView: view.emplace(stream); break;
        case SevenBitStep::ReadBits: stream.ReadBits(step.argument % 8 + 1u); break;
        case SevenBitStep::Seek:
            stream.Seek(Fuzz::SeekTarget(stream.GetBitSize(), step.argument));
            break;
        }
    }
    return 0;
}
