/*
 * Maps codes 1 to 7 to their fixed texts. Any other code, 0 and the derived port's codes included,
 * gives null, so the caller falls back to other text.
 */
#include "protocol/port/PortError.h"

namespace Kesta::Port {

const char* GetFixedPortErrorText(uint32_t code)
{
    switch (code) {
    case kPortFailure: return "Port failure";
    case kPortCrcError: return "Message CRC error";
    case kPortBufferSizeError: return "Buffer size error";
    case kPortUnknownProtocol: return "Unknown protocol";
    case kPortUnregisteredProtocol: return "Unregistered protocol";
    case kPortSendFailed: return "Send failed";
    case kPortUnknownMessage: return "Unknown message";
    default: return nullptr;
    }
}

}  // namespace Kesta::Port
