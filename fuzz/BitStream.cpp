// The bit stream reader over any bytes, driven by a script of reads, peeks and seeks to any bit
// (StreamScript.h). A field that lies inside the stream reads as the bits that the bytes hold
// there; one that does not reads as zero and leaves the stream overrun; either way the position
// moves past the field's width. A peek moves nothing.

#include "protocol/port/BitStream.h"
#include "fuzz/StreamScript.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using Fuzz::BitsAt;
using Fuzz::BitStep;
using Fuzz::Broken;
using Fuzz::Inside;

// The position after a field of width bits that started at start: the stream saturates it.
uint64_t After(uint64_t start, uint64_t width)
{
    return std::min<uint64_t>(start + width, UINT32_MAX);
}

void ExpectField(const Kesta::CBitStreamI& stream, std::span<const uint8_t> bytes, uint32_t start,
                 uint32_t width, uint32_t value)
{
    if (Inside(stream.GetBitSize(), start, width)) {
        if (value != BitsAt(bytes, start, width))
            Broken("a field read other bits than the stream holds", start);
    } else if (value != 0 || !stream.HasOverrun()) {
        Broken("a field that leaves the stream was read", start);
    }
    if (stream.GetBitPos() != After(start, width))
        Broken("the position did not move past the field", start);
}

void ExpectBytes(const Kesta::CBitStreamI& stream, std::span<const uint8_t> bytes, uint32_t start,
                 uint32_t length, const uint8_t* got)
{
    const bool whole = start % 8 == 0 && Inside(stream.GetBitSize(), start, uint64_t{length} * 8);
    if (got != (whole ? bytes.data() + start / 8 : nullptr))
        Broken("a byte array was handed out other than in place and whole", start);
    if (!whole && !stream.HasOverrun())
        Broken("a byte array refused left no overrun", start);
    if (stream.GetBitPos() != After(start, uint64_t{length} * 8))
        Broken("the position did not move past the byte array", start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::StreamScript script = Fuzz::StreamScript::Read({data, size});
    const std::span<const uint8_t> bytes = script.stream;
    Kesta::CBitStreamI stream(bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
    for (const Fuzz::StreamScript::Step& step : script.steps) {
        const uint32_t at = stream.GetBitPos();
        switch (static_cast<BitStep>(step.operation)) {
        case BitStep::ReadBits: {
            const uint32_t value = stream.ReadBits(step.argument);
            if (step.argument >= 1 && step.argument <= 8)
                ExpectField(stream, bytes, at, step.argument, value);
            else if (value != 0)
                Broken("ReadBits of a count outside 1 to 8 read something", at);
            break;
        }
        case BitStep::ReadU8: ExpectField(stream, bytes, at, 8, stream.ReadU8()); break;
        case BitStep::ReadU16: ExpectField(stream, bytes, at, 16, stream.ReadU16()); break;
        case BitStep::ReadU32: ExpectField(stream, bytes, at, 32, stream.ReadU32()); break;
        case BitStep::PeekBits: {
            const uint32_t count = step.argument + 1u;
            const uint32_t value = stream.PeekBits(at, count);
            const uint32_t held =
                Inside(stream.GetBitSize(), at, count) ? BitsAt(bytes, at, count) : 0;
            if (value != held || stream.GetBitPos() != at)
                Broken("a peek read other bits than the stream holds, or moved", at);
            break;
        }
        case BitStep::Seek:
            stream.Seek(Fuzz::SeekTarget(stream.GetBitSize(), step.argument));
            break;
        case BitStep::ReadBytes:
            ExpectBytes(stream, bytes, at, step.argument, stream.ReadBytes(step.argument));
            break;
        case BitStep::ReadHugeBytes: {
            const uint32_t length = UINT32_MAX >> step.argument;
            ExpectBytes(stream, bytes, at, length, stream.ReadBytes(length));
            break;
        }
        }
    }
    return 0;
}
