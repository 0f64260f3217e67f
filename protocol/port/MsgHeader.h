#pragma once

#include <cstdint>

namespace Kesta::Port {

// The decoded header of the frame being dispatched.
struct MsgHeader {
    uint32_t protocolId = 0;
    uint32_t version = 0;
    uint32_t msgId = 0;
    bool sevenBit = false;  // the body uses the 7-bit field form
    uint32_t bodyLength = 0;
};

}  // namespace Kesta::Port
