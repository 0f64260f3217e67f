#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Mirlo::USB::Platform {

// Whether the frame that the host wrote is the one that the capture holds. Compared whole: the
// frames of the instrument's protocols carry no sequence number, time or anything else of the
// host's that changes from one session to the next, so a host that differs in any byte is one
// that talks differently.
bool SameFrame(std::span<const uint8_t> captured, std::span<const uint8_t> written);

// For a person: both frames, with their headers read out and the first byte in which they differ.
std::string DescribeDifference(std::span<const uint8_t> captured, std::span<const uint8_t> written);

}  // namespace Mirlo::USB::Platform
