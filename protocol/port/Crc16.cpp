#include "protocol/port/Crc16.h"

#include <array>

namespace Kesta::Port {

namespace {

constexpr uint16_t kPolynomial = 0x1021;
// Bytes taken per step of the main loop.
constexpr size_t kSlice = 16;

using Table = std::array<uint16_t, 256>;

// kTables[k][v]: what a byte of value v contributes to the CRC when k more bytes follow it (with
// a CRC of zero before it). kTables[0] is the classic byte-at-a-time table.
constexpr std::array<Table, kSlice> MakeTables()
{
    std::array<Table, kSlice> tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
        tables[0][byte] = static_cast<uint16_t>(crc);
    }
    for (size_t k = 1; k < kSlice; ++k)
        for (size_t byte = 0; byte < 256; ++byte) {
            const uint16_t previous = tables[k - 1][byte];
            tables[k][byte] = static_cast<uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}

constexpr std::array<Table, kSlice> kTables = MakeTables();

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t len, uint16_t crc)
{
    // Sixteen bytes per step, each through its own table, so that the lookups do not wait for one
    // another: the CRC so far only mixes into the first two of them. The blocks of a data transfer
    // are tens of kilobytes, and this is most of the work of sending them.
    for (; len >= kSlice; data += kSlice, len -= kSlice) {
        const auto& t = kTables;
        crc = static_cast<uint16_t>(
            t[15][data[0] ^ (crc >> 8)] ^ t[14][data[1] ^ (crc & 0xFF)] ^ t[13][data[2]] ^
            t[12][data[3]] ^ t[11][data[4]] ^ t[10][data[5]] ^ t[9][data[6]] ^ t[8][data[7]] ^
            t[7][data[8]] ^ t[6][data[9]] ^ t[5][data[10]] ^ t[4][data[11]] ^ t[3][data[12]] ^
            t[2][data[13]] ^ t[1][data[14]] ^ t[0][data[15]]);
    }
    for (; len > 0; ++data, --len)
        crc = static_cast<uint16_t>((crc << 8) ^ kTables[0][(crc >> 8) ^ *data]);
    return crc;
}

}  // namespace Kesta::Port
