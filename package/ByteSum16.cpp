#include "package/ByteSum16.h"

#include <cstring>

uint16_t ByteSum16(const uint8_t* data, uint32_t length, uint16_t start)
{
    // Eight bytes per step, in four 16-bit lanes (the even bytes and the odd bytes of each pair
    // added apart): a block of an update is summed on its way out and again by the instrument,
    // and one byte per step was slower than its CRC. A lane takes at most 2 x 255 per step, so it
    // is folded into the total before 128 steps could carry it past 16 bits.
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
    constexpr uint32_t kStepsPerFold = 128;
    // A 32-bit total wraps at a multiple of 65,536, so its low 16 bits are the 16-bit sum.
    uint32_t sum = start;
    uint32_t i = 0;
    while (length - i >= sizeof(uint64_t)) {
        uint64_t lanes = 0;
        for (uint32_t step = 0; step < kStepsPerFold && length - i >= sizeof(uint64_t);
             ++step, i += sizeof(uint64_t)) {
            uint64_t word = 0;
            std::memcpy(&word, data + i, sizeof word);
            lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
        }
        for (int lane = 0; lane < 4; ++lane, lanes >>= 16)
            sum += static_cast<uint32_t>(lanes & 0xFFFF);
    }
    for (; i < length; ++i)
        sum += data[i];
    return static_cast<uint16_t>(sum);
}
