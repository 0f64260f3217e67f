#pragma once

#include <cstdint>

// start plus every byte of data[0 .. length - 1], each taken as 0 to 255, wrapping in 16 bits.
uint16_t ByteSum16(const uint8_t* data, uint32_t length, uint16_t start);
