/*
 * Checks that ByteSum16 adds each byte to a 16-bit start value, wrapping at 16 bits: first on
 * hand-picked sums, then against a plain byte-by-byte loop at every length and alignment.
 */
#include "package/ByteSum16.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

struct SumCase {
    std::vector<uint8_t> bytes;
    uint16_t start;
    uint16_t expected;
};

TEST(ByteSum16, AddsEveryByteToStartWrappingAt16Bits)
{
    // Worked: 0xFFFF + 0xFF + 0xFF = 0x101FD, which wraps to 0x01FD.
    const SumCase cases[] = {
        {{}, 0x1234, 0x1234},
        {{1, 2, 3}, 0, 6},
        {{0xFF, 0xFF}, 0xFFFF, 0x01FD},
        {{0x80}, 0xFF80, 0x0000},
        {std::vector<uint8_t>(258, 0xFF), 0, 0x00FE},  // 258 x 255 = 0x100FE
    };
    for (const SumCase& c : cases)
        EXPECT_EQ(ByteSum16(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.start),
                  c.expected)
            << c.bytes.size() << " bytes from " << c.start;
}

// Every length around the eight-byte steps and the lanes' folds, from every alignment, on random
// bytes and on the largest bytes there are.
TEST(ByteSum16, AgreesWithAByteByByteSumAtEveryLength)
{
    // A fixed seed makes a failing length repeat on every run.
    std::mt19937 random(1021);
    std::vector<uint8_t> noise(2100);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    const std::vector<uint8_t> ones(2100, 0xFF);
    for (const std::vector<uint8_t>* bytes : {&std::as_const(noise), &ones}) {
        for (uint32_t offset = 0; offset < 8; ++offset) {
            // Lengths run until the slice reaches the buffer's end.
            for (uint32_t length = 0; length + offset <= bytes->size(); ++length) {
                const uint8_t* at = bytes->data() + offset;
                const auto start = static_cast<uint16_t>(random());
                uint16_t expected = start;
                for (uint32_t i = 0; i < length; ++i)
                    expected = static_cast<uint16_t>(expected + at[i]);
                // ASSERT stops at the first mismatch instead of reporting thousands.
                ASSERT_EQ(ByteSum16(at, length, start), expected)
                    << length << " bytes at offset " << offset;
            }
        }
    }
}

}  // namespace
