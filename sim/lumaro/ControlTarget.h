#pragma once

#include "sim/lumaro/Config.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Sim {

// What the control protocol asks of the instrument.
class IControlTarget {
public:
    virtual ~IControlTarget() = default;

    // The firmware that runs, numbered as Kesta::Protocol::Ctrl::Firmware.
    virtual uint8_t GetRunMode() const = 0;
    // None when the instrument cannot tell that component's version.
    virtual std::optional<FirmwareVersion> GetComponentVersion(uint8_t component) const = 0;
    // (protocol id, version) of every protocol that the running firmware speaks.
    virtual std::vector<std::pair<uint8_t, uint8_t>> GetProtocols() const = 0;
    // Leave the bus and come back running that firmware.
    virtual void Reboot(uint8_t mode) = 0;
    virtual void SetSerialNumber(uint32_t serial) = 0;
};

}  // namespace Sim
