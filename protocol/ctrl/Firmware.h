#pragma once

#include <cstdint>

namespace Kesta::Protocol::Ctrl {

// The instrument's firmware components, numbered alike as the mode that runs (CRpyVersion,
// CReqReboot) and as the component whose version is asked for (CQryVersionSpec).
enum Firmware : uint8_t {
    kFirmwareOS = 0,
    kFirmwareTP = 1,
    kFirmwareReserved1 = 2,
    kFirmwareReserved2 = 3,
    kFirmwareUpdate = 4,
    kFirmwareBoot = 5,
};

}  // namespace Kesta::Protocol::Ctrl
