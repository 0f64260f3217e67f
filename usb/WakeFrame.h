#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Mirlo::USB {

// The frame that ends a bulk read still pending when its slot closes: the Ctrl version query,
// which every firmware of the instrument answers. The slot is closing by then, so the answer is
// swallowed. The frame is laid out by the Ctrl message set itself, in a buffer of its own.
class WakeFrame {
public:
    WakeFrame();

    // Whether a frame read from the device is the answer to this query: a whole, intact Ctrl
    // version reply.
    static bool IsAnswer(std::span<const uint8_t> frame);

    const uint8_t* Data() const { return m_buffer.data(); }
    uint32_t Size() const { return m_size; }

private:
    std::array<uint8_t, 8192> m_buffer{};
    uint32_t m_size;
};

}  // namespace Mirlo::USB
