#pragma once

#include "sim/lumaro/Config.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Sim {

// The firmware package that the instrument left the factory with, built for that OS. Built once
// per version and kept for the life of the process, so that many instruments start quickly.
std::span<const uint8_t> FactoryPackage(FirmwareVersion os);

// What the instrument boots: the OS image (entry 0) of the package at the flash's first byte.
// None when the container or that image is not valid.
std::optional<FirmwareVersion> FindOsImage(std::span<const uint8_t> flash);

}  // namespace Sim
