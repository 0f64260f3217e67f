#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Mirlo::Test {

// A whole frame as the instrument sends it: u32 length, protocol id, version, message id (all
// big-endian), the body as given, then the CRC-16 over everything before it.
std::vector<uint8_t> MakeFrame(uint32_t protocolId, uint32_t version, uint32_t msgId,
                               std::span<const uint8_t> body = {});

// A frame taken apart again.
struct FrameParts {
    uint32_t protocolId = 0;
    uint32_t version = 0;
    uint32_t msgId = 0;
    std::vector<uint8_t> body;
};

// Nothing when the bytes are not one well-formed frame (length field, size or CRC wrong).
std::optional<FrameParts> SplitFrame(std::span<const uint8_t> frame);

// Big-endian bytes of a 32-bit value, for building bodies.
std::vector<uint8_t> BigEndian32(uint32_t value);

}  // namespace Mirlo::Test
