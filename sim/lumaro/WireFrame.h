#pragma once

#include <cstdint>
#include <vector>

namespace Sim {

enum class Direction : uint8_t {
    FromHost,
    ToHost
};

// One frame as it crossed the wire, bytes exactly as carried (a damaged one too), with its
// header decoded for quick matching; the header fields are 0 for a frame too short to hold them.
struct WireFrame {
    Direction direction = Direction::FromHost;
    uint32_t protocolId = 0;
    uint32_t version = 0;
    uint32_t msgId = 0;
    std::vector<uint8_t> bytes;
};

WireFrame DecodeWireFrame(Direction direction, std::vector<uint8_t> bytes);

}  // namespace Sim
