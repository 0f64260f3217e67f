/*
 * Checks the field codec, which writes and reads 16-bit, 32-bit and byte-array fields in one of
 * two forms. The 8-bit form is plain big-endian bytes. The 7-bit form regroups the field's bits
 * into bytes of seven bits with the top bit clear, and pads the last group with zero bits. That
 * makes a u16 three bytes, a u32 five bytes and an n-byte array ceil(8n/7) bytes. Reading a 7-bit
 * array decodes it into a buffer of at most kMaxSevenBitArray bytes. An 8-bit array comes back as
 * a pointer into the frame. The last test covers the CMIDIStreamO and CMIDIStreamI views that work
 * inside a parent bit stream.
 */
#include "protocol/port/FieldCodec.h"

#include "protocol/port/MIDIStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kesta {
namespace {

using Bytes = std::vector<uint8_t>;

enum class Kind {
    U16,
    U32,
    Array
};

// One row drives both the write and the read-back. Only the member that matches the kind is used,
// and wire is the exact expected encoding.
struct Encoding {
    const char* name;
    Kind kind;
    uint32_t value;  // U16, U32
    Bytes array;     // Array
    bool sevenBit;
    Bytes wire;
};

// Worked 7-bit case: 0x1234 is 0001001 0001101 00, giving 0x09 and 0x0D, then 00 plus five zero
// pad bits, giving 0x00. For "abc", 24 bits make 0x30, 0x58 and 0x4C, and the last three bits 011
// padded with four zeros make 0x30. One 0xFF byte becomes 0x7F and then a single 1 followed by six
// pad bits, 0x40.
const Encoding kEncodings[] = {
    {"7-bit 0x1234", Kind::U16, 0x1234, {}, true, {0x09, 0x0D, 0x00}},
    {"7-bit 0x12345678", Kind::U32, 0x12345678, {}, true, {0x09, 0x0D, 0x0A, 0x67, 0x40}},
    {"7-bit 0xFFFF", Kind::U16, 0xFFFF, {}, true, {0x7F, 0x7F, 0x60}},
    {"7-bit 0xFFFFFFFF", Kind::U32, 0xFFFFFFFF, {}, true, {0x7F, 0x7F, 0x7F, 0x7F, 0x78}},
    {"7-bit abc", Kind::Array, 0, {'a', 'b', 'c'}, true, {0x30, 0x58, 0x4C, 0x30}},
    {"7-bit 1 byte: 6 pad bits", Kind::Array, 0, {0xFF}, true, {0x7F, 0x40}},
    {"7-bit 7 bytes: no pad", Kind::Array, 0, Bytes(7, 0xFF), true, Bytes(8, 0x7F)},
    {"7-bit empty array", Kind::Array, 0, {}, true, {}},
    {"8-bit 0x1234", Kind::U16, 0x1234, {}, false, {0x12, 0x34}},
    {"8-bit 0x12345678", Kind::U32, 0x12345678, {}, false, {0x12, 0x34, 0x56, 0x78}},
    {"8-bit abc", Kind::Array, 0, {'a', 'b', 'c'}, false, {'a', 'b', 'c'}},
    {"8-bit empty array", Kind::Array, 0, {}, false, {}},
};

void WriteField(const Encoding& e, CBitStreamO& out)
{
    switch (e.kind) {
    // The cast keeps the low 16 bits of the stored value.
    case Kind::U16: WriteField16(e.sevenBit, out, static_cast<uint16_t>(e.value)); break;
    case Kind::U32: WriteField32(e.sevenBit, out, e.value); break;
    case Kind::Array:
        WriteFieldBytes(e.sevenBit, out, e.array.data(), static_cast<uint32_t>(e.array.size()));
        break;
    }
}

// Reads the field back and compares it with what was written.
void ExpectReadsBack(const Encoding& e, CBitStreamI& in)
{
    switch (e.kind) {
    case Kind::U16: EXPECT_EQ(ReadField16(e.sevenBit, in), e.value); break;
    case Kind::U32: EXPECT_EQ(ReadField32(e.sevenBit, in), e.value); break;
    case Kind::Array: {
        // The field reader is told the array length; the encoding itself carries no length.
        const uint8_t* data = ReadFieldBytes(e.sevenBit, in, static_cast<uint32_t>(e.array.size()));
        // On failure, ASSERT_NE returns only from this helper, so the caller's remaining checks
        // still run.
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(Bytes(data, data + e.array.size()), e.array);
        break;
    }
    }
}

TEST(FieldCodecTest, EncodesAndDecodesTheWorkedValues)
{
    for (const Encoding& e : kEncodings) {
        SCOPED_TRACE(e.name);
        // A byte before and after shows that the field starts and ends where it should.
        Bytes buffer(e.wire.size() + 2, 0xEE);
        CBitStreamO out(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
        // The field starts at byte 1, behind the first sentinel.
        out.Seek(8);
        WriteField(e, out);
        EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.end() - 1), e.wire);
        EXPECT_EQ(buffer.front(), 0xEE);
        EXPECT_EQ(buffer.back(), 0xEE);
        // The cursor must stop right after the field's last byte, one byte past its size because
        // of the leading sentinel.
        EXPECT_EQ(out.GetBitPos(), 8 * (e.wire.size() + 1));
        EXPECT_FALSE(out.HasOverrun());

        CBitStreamI in(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
        in.Seek(8);
        ExpectReadsBack(e, in);
        EXPECT_EQ(in.GetBitPos(), 8 * (e.wire.size() + 1));
        EXPECT_FALSE(in.HasOverrun());
    }
}

TEST(FieldCodecTest, SevenBitFormHasFixedSizesAndNoHighBits)
{
    const uint32_t values[] = {0,      1,      0x7F,       0x80,       0xFF,
                               0x8000, 0xFFFF, 0x80000000, 0xFFFFFFFF, 0xA5A5A5A5};
    for (uint32_t value : values) {
        // The buffer starts as 0xFF, so a top bit that the writer failed to clear would show in
        // the check below.
        Bytes buffer(8, 0xFF);
        CBitStreamO out(buffer.data(), 64);
        // Values above 16 bits are cut to their low half here; for example, 0xA5A5A5A5 is written
        // as 0xA5A5.
        WriteField16(true, out, static_cast<uint16_t>(value));
        EXPECT_EQ(out.GetBitPos(), 24u);
        // The u32 overwrites the u16 from bit 0, so the five bytes checked all belong to the
        // 32-bit field. Bytes 5 to 7 keep 0xFF and are not inspected.
        out.Seek(0);
        WriteField32(true, out, value);
        EXPECT_EQ(out.GetBitPos(), 40u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(buffer[i] & 0x80, 0) << std::hex << value << " byte " << i;

        CBitStreamI in(buffer.data(), 64);
        EXPECT_EQ(ReadField32(true, in), value);
    }
}

TEST(FieldCodecTest, SevenBitReadIgnoresPadBits)
{
    const Bytes u16WithPad = {0x09, 0x0D, 0x1F};          // 0x1234 with its 5 pad bits set
    const Bytes arrayWithPad = {0x30, 0x58, 0x4C, 0x3F};  // "abc" with its 4 pad bits set
    CBitStreamI in16(u16WithPad.data(), 24);
    // The reader ignores the pad bits instead of rejecting a field where they are set.
    EXPECT_EQ(ReadField16(true, in16), 0x1234);
    CBitStreamI inArray(arrayWithPad.data(), 32);
    const uint8_t* text = ReadFieldBytes(true, inArray, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, text + 3), "abc");
}

TEST(FieldCodecTest, EightBitArrayIsNotCopied)
{
    Bytes frame(49152);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i);
    CBitStreamI in(frame.data(), static_cast<uint32_t>(frame.size() * 8));
    // Starting at byte 2, the 49150 bytes read reach the end of the frame exactly.
    in.Seek(16);
    // The result is the frame's own address, so no copy was made, even for a large field.
    EXPECT_EQ(ReadFieldBytes(false, in, 49150), frame.data() + 2);
    EXPECT_EQ(in.GetBitPos(), frame.size() * 8);
}

TEST(FieldCodecTest, SevenBitArrayUpToTheDecodeBuffer)
{
    Bytes array(kMaxSevenBitArray);
    for (size_t i = 0; i < array.size(); ++i)
        array[i] = static_cast<uint8_t>(i * 7);
    // (n*8+6)/7 is ceil(8n/7); for n = 3 it gives 4, matching the "abc" row.
    Bytes wire((array.size() * 8 + 6) / 7);
    CBitStreamO out(wire.data(), static_cast<uint32_t>(wire.size() * 8));
    // An array of exactly the decode buffer's size must fit without overrun.
    WriteFieldBytes(true, out, array.data(), kMaxSevenBitArray);
    EXPECT_FALSE(out.HasOverrun());
    EXPECT_EQ(out.GetBitPos(), wire.size() * 8);

    CBitStreamI in(wire.data(), static_cast<uint32_t>(wire.size() * 8));
    const uint8_t* decoded = ReadFieldBytes(true, in, kMaxSevenBitArray);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(Bytes(decoded, decoded + array.size()), array);
    EXPECT_FALSE(in.HasOverrun());
}

// Every refusal: nothing outside the buffer is touched (exact-size heap blocks, so the sanitized
// build sees any stray access), the result is null or zero and the stream reports the overrun.
TEST(FieldCodecTest, RefusesWhatDoesNotFit)
{
    for (bool sevenBit : {false, true}) {
        SCOPED_TRACE(sevenBit ? "7-bit" : "8-bit");
        const Bytes payload(2000, 0x55);

        Bytes small(4, 0);
        CBitStreamO out(small.data(), 32);
        // In the 7-bit form the u32 needs 5 bytes and is refused in this 4-byte buffer. In the
        // 8-bit form its 4 bytes fit exactly, so only the later writes overrun.
        WriteField32(sevenBit, out, 0xFFFFFFFF);  // 5 bytes in the 7-bit form
        WriteFieldBytes(sevenBit, out, payload.data(), static_cast<uint32_t>(payload.size()));
        WriteField16(sevenBit, out, 0xFFFF);
        EXPECT_TRUE(out.HasOverrun());
        if (sevenBit) {
            // Every 7-bit write was refused, so the buffer must still be all zero. The 8-bit case
            // is not checked because its u32 was written.
            EXPECT_EQ(small, Bytes(4, 0));
        }

        // 3000 bytes of 0x7F are valid 7-bit data, so a refusal here can only come from a length
        // limit.
        const Bytes wire(3000, 0x7F);
        CBitStreamI in(wire.data(), static_cast<uint32_t>(wire.size() * 8));
        // Longer than the 7-bit decode buffer, though inside the stream.
        const uint8_t* big = ReadFieldBytes(sevenBit, in, 2000);
        // The 8-bit form returns a pointer and consumes 2000 bytes; the 7-bit form refuses and
        // raises overrun.
        EXPECT_EQ(big == nullptr, sevenBit);
        EXPECT_EQ(in.HasOverrun(), sevenBit);
        // After an 8-bit read of 2000 bytes, only 1000 remain, so 1001 bytes lie past the end.
        EXPECT_EQ(ReadFieldBytes(sevenBit, in, 1001), nullptr);  // past the end
        EXPECT_EQ(ReadField32(sevenBit, in), 0u);
        EXPECT_EQ(ReadField16(sevenBit, in), 0u);
        EXPECT_EQ(ReadFieldBytes(sevenBit, in, UINT32_MAX), nullptr);
        EXPECT_TRUE(in.HasOverrun());
    }
}

TEST(FieldCodecTest, ViewsStayInsideTheParent)
{
    Bytes buffer(2, 0xFF);
    CBitStreamO out(buffer.data(), 16);
    out.Seek(8);
    CMIDIStreamO writer(out);
    // The stream starts at byte 1 of 2, so the first seven zero bits land there with the top bit
    // cleared, giving 0x00. Byte 0 keeps its 0xFF.
    writer.WriteBits(0, 14);  // 7 bits in byte 1, 7 bits that have no byte
    EXPECT_EQ(buffer, (Bytes{0xFF, 0x00}));
    // The view counts both bytes the field needs, while the parent records that the second did not
    // exist.
    EXPECT_EQ(writer.GetBytesUsed(), 2u);
    EXPECT_TRUE(out.HasOverrun());

    CBitStreamI in(buffer.data(), 16);
    in.Seek(16);
    CMIDIStreamI reader(in);
    // The reader starts at the end of its parent, so its first byte reads as zero and the overrun
    // lands on the parent.
    EXPECT_EQ(reader.ReadByte(), 0u);
    EXPECT_TRUE(in.HasOverrun());
}

}  // namespace
}  // namespace Kesta
