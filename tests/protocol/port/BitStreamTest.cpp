/*
 * Checks CBitStreamO and CBitStreamI, which pack fields most significant bit first into a
 * caller-owned buffer. Sequential writes and reads move a bit cursor. WriteBitsAt and PeekBits
 * work at an absolute position and leave the cursor alone. ReadBytes returns a pointer into the
 * buffer and only works on a byte boundary. At the edges, a write that does not fit is refused
 * whole, and a read past the end gives zero. The cursor saturates rather than wraps, and the
 * overrun flag stays set once raised.
 */
#include "protocol/port/BitStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Kesta {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BitStreamTest, WriteBitsAtKeepsNeighbouringBits)
{
    struct Case {
        Bytes before;
        uint32_t position, value, bits;
        Bytes after;
    };
    // First case: 0xA is 1010 at bits 6 to 9. Byte 0 gets 10 in its last two bits, giving 0x02,
    // and byte 1 gets 10 in its first two, giving 0x80. The second case writes the same bits over
    // 0xFF, so only the zeros show, as 0xFE and 0xBF. The last case clears bits 3 to 19, which
    // leaves 0xE0, 0x00 and 0x0F.
    const Case cases[] = {
        {{0x00, 0x00}, 6, 0xA, 4, {0x02, 0x80}},
        {{0xFF, 0xFF}, 6, 0xA, 4, {0xFE, 0xBF}},
        {{0x00, 0x00}, 0, 0xFFFF, 9, {0xFF, 0x80}},  // only the low bitCount bits count
        {{0xFF, 0xFF, 0xFF}, 3, 0, 17, {0xE0, 0x00, 0x0F}},
    };
    for (const Case& c : cases) {
        Bytes buffer = c.before;
        CBitStreamO stream(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
        stream.WriteBitsAt(c.position, c.value, c.bits);
        EXPECT_EQ(buffer, c.after) << "at " << c.position << " width " << c.bits;
        // A patch never moves the cursor, which stays at its starting 0.
        EXPECT_EQ(stream.GetBitPos(), 0u);
    }
}

TEST(BitStreamTest, WritesBigEndianAndPatchesInPlace)
{
    Bytes buffer(6, 0);
    CBitStreamO stream(buffer.data(), 48);
    stream.WriteU16(0x1234);
    stream.WriteU32(0x89ABCDEF);
    EXPECT_EQ(buffer, (Bytes{0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(stream.GetBitPos(), 48u);

    // A 32-bit patch of 0x12 at bit 0 overwrites the U16 and half of the U32 with 00 00 00 12. The
    // last two bytes and the cursor at 48 are untouched.
    stream.WriteBitsAt(0, 0x12, 32);
    EXPECT_EQ(buffer, (Bytes{0x00, 0x00, 0x00, 0x12, 0xCD, 0xEF}));
    EXPECT_EQ(stream.GetBitPos(), 48u);
    EXPECT_FALSE(stream.HasOverrun());
    // Seek returns the position it left, 48, and then moves the cursor to 8.
    EXPECT_EQ(stream.Seek(8), 48u);
    EXPECT_EQ(stream.GetBitPos(), 8u);
}

TEST(BitStreamTest, ReadsWhatWasWrittenAtAnyAlignment)
{
    Bytes buffer(16, 0);
    CBitStreamO out(buffer.data(), 128);
    out.WriteBitsAt(0, 0x5, 3);
    // WriteBitsAt did not advance the cursor, so this Seek is what makes the byte writes start
    // after the three bits rather than over them.
    out.Seek(3);
    out.WriteU8(0xC3);
    out.WriteU16(0xBEEF);
    out.WriteU32(0x01234567);
    const uint8_t block[] = {0xDE, 0xAD, 0xBE};
    out.WriteBytes(block, 3);  // unaligned: still copied bit-exactly

    CBitStreamI in(buffer.data(), 128);
    EXPECT_EQ(in.ReadBits(3), 0x5u);
    EXPECT_EQ(in.ReadU8(), 0xC3);
    EXPECT_EQ(in.ReadU16(), 0xBEEF);
    EXPECT_EQ(in.ReadU32(), 0x01234567u);
    EXPECT_EQ(in.ReadBits(8), 0xDEu);
    // The cursor is at 3+8+16+32+8 = 67 bits. PeekBits reads there without consuming, and those 16
    // bits are the last two bytes of the block.
    EXPECT_EQ(in.PeekBits(in.GetBitPos(), 16), 0xADBEu);
    // Bits 3 to 34 span the U8, the U16 and the first byte of the U32, showing that PeekBits can
    // cross field boundaries.
    EXPECT_EQ(in.PeekBits(3, 32), 0xC3BEEF01u);
    EXPECT_EQ(in.ReadBytes(1), nullptr);  // the byte-array fast path wants a byte boundary
    // A refused byte-array read raises the overrun flag just as a read past the end does.
    EXPECT_TRUE(in.HasOverrun());
}

TEST(BitStreamTest, ReadBytesPointsIntoTheBuffer)
{
    const uint8_t frame[] = {1, 2, 3, 4, 5};
    CBitStreamI in(frame, 40);
    in.ReadU8();
    // The pointer lies inside the frame itself, and the cursor moves on by three bytes.
    EXPECT_EQ(in.ReadBytes(3), frame + 1);
    // A zero-length read returns the current address and does not move the cursor, as the next
    // line shows.
    EXPECT_EQ(in.ReadBytes(0), frame + 4);
    EXPECT_EQ(in.ReadBytes(1), frame + 4);
    // The read of byte 4 ends exactly at bit 40, which is still inside.
    EXPECT_FALSE(in.HasOverrun());
}

// The stream covers the middle of a guarded block; nothing outside it may change or be read.
class BitStreamBoundsTest : public ::testing::Test {
protected:
    // The block is 8 guard bytes, 4 stream bytes and 8 guard bytes, 20 in all. The stream is given
    // only the middle 32 bits.
    static constexpr size_t kGuard = 8;
    static constexpr uint8_t kPattern = 0xA5;
    void SetUp() override { block.fill(kPattern); }
    uint8_t* Inside() { return block.data() + kGuard; }
    bool GuardsIntact() const
    {
        // Checks the front and back guards in pairs, from the outer edges inward.
        for (size_t i = 0; i < kGuard; ++i)
            if (block[i] != kPattern || block[block.size() - 1 - i] != kPattern)
                return false;
        return true;
    }
    std::array<uint8_t, kGuard + 4 + kGuard> block{};
};

TEST_F(BitStreamBoundsTest, WritesPastTheEndAreRefusedWholeAndReported)
{
    CBitStreamO out(Inside(), 32);
    out.WriteU16(0x1111);
    out.WriteU32(0x22222222);  // 2 bytes left: refused whole
    EXPECT_EQ(Inside()[2], kPattern);
    // The cursor still advances by the refused field's width, from 16 to 48, though nothing was
    // written.
    EXPECT_EQ(out.GetBitPos(), 48u);
    EXPECT_TRUE(out.HasOverrun());
    out.WriteU8(0x33);
    const uint8_t big[64] = {};
    out.WriteBytes(big, sizeof big);
    // Bits 30 to 33 straddle the end and are refused whole. The next call has a position whose sum
    // with the width passes the 32-bit range, and it must not wrap back into the buffer.
    out.WriteBitsAt(30, 0xF, 4);
    out.WriteBitsAt(UINT32_MAX, 1, 32);
    EXPECT_TRUE(GuardsIntact());

    out.Seek(0);  // the refusal stays on record
    EXPECT_TRUE(out.HasOverrun());
}

TEST_F(BitStreamBoundsTest, ReadsPastTheEndGiveZeroAndSaturate)
{
    CBitStreamI in(Inside(), 32);
    in.ReadU16();
    // Reaching this check shows the U16 before it was read inside the bounds.
    EXPECT_EQ(in.ReadU32(), 0u);  // half inside: the whole field reads as zero
    EXPECT_TRUE(in.HasOverrun());
    EXPECT_EQ(in.ReadU16(), 0u);
    EXPECT_EQ(in.ReadBytes(2), nullptr);
    // Bits 24 to 39 straddle the end, so the whole peek is zero. At bit 32 even a single bit lies
    // outside.
    EXPECT_EQ(in.PeekBits(24, 16), 0u);
    EXPECT_EQ(in.PeekBits(32, 1), 0u);
    // Two huge byte reads would together pass 2^32 bits; the cursor has to stop at the maximum
    // instead.
    in.ReadBytes(UINT32_MAX);
    in.ReadBytes(UINT32_MAX);
    EXPECT_EQ(in.GetBitPos(), UINT32_MAX);  // saturated, never wrapped back inside
    EXPECT_EQ(in.ReadU8(), 0u);
    EXPECT_TRUE(GuardsIntact());
}

TEST(BitStreamTest, EmptyStreamTouchesNothing)
{
    CBitStreamO out(nullptr, 0);
    out.WriteBytes(nullptr, 0);
    // A zero-length write fits even a zero-bit stream, but a single byte does not.
    EXPECT_FALSE(out.HasOverrun());
    out.WriteU8(1);
    EXPECT_TRUE(out.HasOverrun());
    CBitStreamI in(nullptr, 0);
    EXPECT_EQ(in.ReadU32(), 0u);
    EXPECT_TRUE(in.HasOverrun());
}

}  // namespace
}  // namespace Kesta
