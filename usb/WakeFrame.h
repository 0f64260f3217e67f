#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Mirlo::USB {

// The frame that ends a bulk read still pending when its slot closes: the Ctrl version query,
// which every firmware of the instrument answers. The slot is closing by then, so the answer is
// swallowed. The transport holds the query's bytes as they go on the pipe (header, no body,
// checksum), since it speaks no protocol of its own.
class WakeFrame {
public:
    static constexpr std::array<uint8_t, 18> kFrame = {0x00, 0x00, 0x00, 0x12, 0x00, 0x00,
                                                       0x00, 0x07, 0x00, 0x00, 0x00, 0x00,
                                                       0x00, 0x00, 0x00, 0x00, 0x47, 0xD3};

    // Whether a frame read from the device is the answer to this query: a whole, intact Ctrl
    // version reply.
    static bool IsAnswer(std::span<const uint8_t> frame);

    const uint8_t* Data() const { return kFrame.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(kFrame.size()); }
};

}  // namespace Mirlo::USB
