#pragma once

#include <cstdint>

namespace Sim {

// The results with which the instrument acknowledges IT requests; 0 is success.
enum Result : uint16_t {
    kResultOk = 0,
    kResultOutOfRange = 2,        // no such memory, region, sector or address range
    kResultNotErased = 3,         // the target bytes were not erased before writing
    kResultNoTransfer = 4,        // data or end without a transfer begin
    kResultLengthMismatch = 5,    // more data than the begin announced, or less at the end
    kResultChecksumMismatch = 6,  // the end's sum differs from the sum of the data received
    kResultRefused = 9,           // what the refusing scenarios answer with
};

}  // namespace Sim
