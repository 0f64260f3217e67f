#pragma once

#include <cstdint>

namespace Mirlo::USB {

// Device slots are numbered by 8-bit values. 255 stands for "no slot"; once widened to an int it
// may arrive as 255 or as -1 depending on the sender, so readers take the low byte as signed.
inline constexpr uint8_t NoSlot = 0xFF;

constexpr bool IsSlot(int32_t slot)
{
    return static_cast<int8_t>(slot) != -1;
}

}  // namespace Mirlo::USB
