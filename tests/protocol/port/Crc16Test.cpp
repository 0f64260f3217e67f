#include "protocol/port/Crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace Kesta::Port {
namespace {

// The CRC as its definition says, one bit at a time: what the fast one must agree with.
uint16_t BitwiseCrc16(const uint8_t* data, size_t len, uint16_t crc)
{
    uint32_t state = crc;
    for (size_t i = 0; i < len; ++i) {
        state ^= uint32_t{data[i]} << 8;
        for (int bit = 0; bit < 8; ++bit)
            state =
                (state & 0x8000) != 0 ? ((state << 1) ^ 0x1021) & 0xFFFF : (state << 1) & 0xFFFF;
    }
    return static_cast<uint16_t>(state);
}

TEST(Crc16Test, MatchesTheCatalogueCheckValue)
{
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(check, sizeof check), 0x29B1);
    EXPECT_EQ(Crc16(check, 0), kCrc16Initial);
    EXPECT_EQ(Crc16(check + 4, 5, Crc16(check, 4)), 0x29B1);
}

// Every length up to four steps of the fast loop, with its remainder, from any CRC so far, and a
// whole data block.
TEST(Crc16Test, AgreesWithTheBitwiseDefinitionAtEveryLength)
{
    std::mt19937 random(1021);
    std::vector<uint8_t> data(49152);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());

    for (size_t length = 0; length <= 64; ++length) {
        const auto start = static_cast<uint16_t>(random());
        const uint8_t* at = data.data() + length * 7;
        EXPECT_EQ(Crc16(at, length, start), BitwiseCrc16(at, length, start)) << length;
    }
    EXPECT_EQ(Crc16(data.data(), data.size()), BitwiseCrc16(data.data(), data.size(), 0xFFFF));
}

}  // namespace
}  // namespace Kesta::Port
