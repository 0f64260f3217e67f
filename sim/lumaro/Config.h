#pragma once

#include "sim/lumaro/Scenario.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Sim {

// A firmware's version in hundredths (166 is 1.66) and its build.
struct FirmwareVersion {
    uint16_t version = 0;
    uint16_t build = 0;

    bool operator==(const FirmwareVersion&) const = default;
};

// How long the instrument takes, in milliseconds. Zero means "at the transport's next turn",
// never at once inside the call that brought the request.
struct Timing {
    uint32_t replyMs = 0;        // every request, until its answer leaves
    uint32_t eraseSectorMs = 0;  // added for each sector erased
    uint32_t blockWriteMs = 0;   // added for each data block or memory write
    uint32_t leaveBusMs = 0;     // from a reboot request until the instrument drops off the bus
    uint32_t offBusMs = 0;       // how long a reboot keeps it off the bus

    static constexpr Timing Instant() { return {}; }
    // Close to the real instrument: the carried 4 MB package (62 sectors, 83 blocks of 49,130
    // bytes) updates in about 15 s, reboots included.
    static constexpr Timing Realistic() { return {2, 80, 85, 50, 1200}; }
};

// Region 0 of memory 0: the flash that holds the firmware package, from its first byte.
struct FlashGeometry {
    uint32_t start = 0x00100000;
    uint32_t sectorCount = 64;
    uint32_t sectorSize = 65536;
};

struct Config {
    std::string serialNumber = "20417003";
    uint16_t vendorValue0 = 1;
    uint16_t hardwareRevision = 3;
    uint16_t buildType = 0;  // release

    // The OS that left the factory; the flash holds a package built for it.
    FirmwareVersion os{160, 2900};
    FirmwareVersion update{52, 108};
    FirmwareVersion boot{101, 12};
    std::optional<FirmwareVersion> tp = FirmwareVersion{120, 45};  // none: result 3

    FlashGeometry flash;
    Timing timing;
    Scenario scenario;
};

// A plain instrument, with instant timing, that shows the named scenario (NamedScenarios());
// none for an unknown name.
std::optional<Config> ConfigForScenario(std::string_view name);

}  // namespace Sim
