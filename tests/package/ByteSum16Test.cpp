#include "package/ByteSum16.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SumCase {
    std::vector<uint8_t> bytes;
    uint16_t start;
    uint16_t expected;
};

TEST(ByteSum16, AddsEveryByteToStartWrappingAt16Bits)
{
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

}  // namespace
