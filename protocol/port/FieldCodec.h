#pragma once

#include "protocol/port/BitStream.h"

#include <cstdint>

namespace Kesta {

// Multi-byte message fields in the two body forms. With sevenBit false a field is plain bytes,
// big-endian; with sevenBit true it goes through a CMIDIStreamO/I and is padded with zero bits
// to a whole number of 7-bit bytes (u16: 3 bytes, u32: 5 bytes, n bytes: ceil(8n / 7) bytes).
// Fields start on a byte boundary. A field that does not fit is refused whole: nothing is
// written, a reader gets zero or null, the position still moves past the field's width and the
// stream reports HasOverrun().

void WriteField16(bool sevenBit, CBitStreamO& stream, uint16_t value);
uint16_t ReadField16(bool sevenBit, CBitStreamI& stream);

void WriteField32(bool sevenBit, CBitStreamO& stream, uint32_t value);
uint32_t ReadField32(bool sevenBit, CBitStreamI& stream);

void WriteFieldBytes(bool sevenBit, CBitStreamO& stream, const uint8_t* data, uint32_t len);

// Largest byte array that the 7-bit reader decodes.
inline constexpr uint32_t kMaxSevenBitArray = 1024;

// 8-bit form: a pointer into the stream's own buffer, valid while that buffer lives; no copy.
// 7-bit form: the decoded bytes in a buffer of kMaxSevenBitArray bytes shared by all readers of
// the calling thread, valid until its next 7-bit array read; a longer array is refused (null).
const uint8_t* ReadFieldBytes(bool sevenBit, CBitStreamI& stream, uint32_t len);

}  // namespace Kesta
