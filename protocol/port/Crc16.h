#pragma once

#include <cstddef>
#include <cstdint>

namespace Kesta::Port {

// CRC-16/CCITT-FALSE of the frame: polynomial 0x1021, initial 0xFFFF, no reflection, no final
// XOR. Pass a previous result as crc to continue over a further block.
inline constexpr uint16_t kCrc16Initial = 0xFFFF;
uint16_t Crc16(const uint8_t* data, size_t len, uint16_t crc = kCrc16Initial);

}  // namespace Kesta::Port
