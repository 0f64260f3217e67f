#include "package/ByteSum16.h"

uint16_t ByteSum16(const uint8_t* data, uint32_t length, uint16_t start)
{
    // A 32-bit accumulator wraps at a multiple of 65,536, so its low 16 bits are the 16-bit sum;
    // the wider type only lets the compiler keep the loop plain and fast over megabytes.
    uint32_t sum = start;
    for (uint32_t i = 0; i < length; ++i)
        sum += data[i];
    return static_cast<uint16_t>(sum);
}
