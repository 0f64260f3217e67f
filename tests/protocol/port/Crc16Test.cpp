#include "protocol/port/Crc16.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Kesta::Port {
namespace {

TEST(Crc16Test, MatchesTheCatalogueCheckValue)
{
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(check, sizeof check), 0x29B1);
    EXPECT_EQ(Crc16(check, 0), kCrc16Initial);
    EXPECT_EQ(Crc16(check + 4, 5, Crc16(check, 4)), 0x29B1);
}

TEST(Crc16Test, TableAgreesWithTheBitwiseDefinition)
{
    uint8_t data[512];
    for (size_t i = 0; i < sizeof data; ++i)
        data[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    uint32_t crc = 0xFFFF;
    for (uint8_t byte : data) {
        crc ^= uint32_t{byte} << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    EXPECT_EQ(Crc16(data, sizeof data), crc);
}

}  // namespace
}  // namespace Kesta::Port
