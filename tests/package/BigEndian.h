#pragma once

#include <cstdint>

// Direct big-endian access to package bytes, independent of the readers under test.
inline uint32_t GetBigEndian(const uint8_t* at, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | at[i];
    return value;
}

inline void PutBigEndian(uint8_t* at, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<uint8_t>(value);
}
