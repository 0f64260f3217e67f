#pragma once

#include <cstdint>

namespace Kesta::Port {

// Port error codes. 8 to 12 are unused; 13 and up belong to the derived port.
enum PortErrorCode : uint32_t {
    kPortOk = 0,
    kPortFailure = 1,
    kPortCrcError = 2,
    kPortBufferSizeError = 3,
    kPortUnknownProtocol = 4,
    kPortUnregisteredProtocol = 5,
    kPortSendFailed = 6,
    kPortUnknownMessage = 7,
};

struct PortError {
    uint32_t code = kPortOk;
    uint32_t detail = 0;  // code-specific; the operating system's error number for USB failures
};

// The fixed text of codes 1 to 7; null for every other code, whose text the derived port gives.
const char* GetFixedPortErrorText(uint32_t code);

}  // namespace Kesta::Port
