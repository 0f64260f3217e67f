#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Sim {

// The instrument's display as the UI protocol offers it in update mode.
enum class DisplayKind : uint8_t {
    Absent,       // no UI protocol at all
    WithText,     // a text line and a progress bar
    WithoutText,  // a progress bar only
    Silent,       // the UI protocol is offered but never answers
    // A text line, a progress bar and eight lamps: its info reply says 10 elements and carries
    // the first 8, all that the message holds.
    TenElements,
};

// One request of the host: the occurrence-th frame (counted from 0 since the instrument was made)
// of that protocol and message id.
struct RequestRef {
    uint32_t protocolId = 0;
    uint32_t msgId = 0;
    uint32_t occurrence = 0;
};

enum class FrameDamage : uint8_t {
    BadCrc,     // the last CRC byte flipped
    BadLength,  // the length field one more than the frame's bytes
};

struct DamagedReply {
    RequestRef request;
    FrameDamage damage = FrameDamage::BadCrc;
};

struct SectorFailure {
    uint32_t sector = 0;
    uint16_t result = 0;
};

// block: the data message's index within its transfer, from 0.
struct BlockFailure {
    uint32_t block = 0;
    uint16_t result = 0;
};

// How this instrument differs from a plain one: the protocols it offers and the faults it shows.
// A default Scenario answers everything and updates well.
struct Scenario {
    uint8_t itVersion = 3;
    DisplayKind display = DisplayKind::WithText;

    // Lost on the way: neither acted on nor answered.
    std::optional<RequestRef> noReplyTo = std::nullopt;
    // The cable is pulled as it arrives; the instrument stays away until plugged in again.
    std::optional<RequestRef> unplugOn = std::nullopt;
    // Taken and answered; then the instrument hangs on the bus: it takes no more data until it is
    // plugged in again, and answers nothing more.
    std::optional<RequestRef> stopTakingDataAfter = std::nullopt;
    std::optional<DamagedReply> damagedReply = std::nullopt;
    std::optional<SectorFailure> eraseFailure = std::nullopt;
    // The results that refuse every transfer begin, one data block, every transfer end.
    std::optional<uint16_t> xfrBeginRefusal = std::nullopt;
    std::optional<BlockFailure> xfrDataRefusal = std::nullopt;
    std::optional<uint16_t> xfrEndRefusal = std::nullopt;
    // The first data block of a transfer arrives with a damaged byte: the end fails its sum.
    bool checksumMismatch = false;
    // A reboot into update mode comes back in the OS.
    bool staysInOs = false;
    // Reported instead of the build of the OS image found in flash at a reboot.
    std::optional<uint16_t> buildAfterReboot = std::nullopt;
    // Update mode without the IT protocol.
    bool noIT = false;
    // The version query for this component answers result 3.
    std::optional<uint8_t> unknownComponent = std::nullopt;
    // On the bus, but another application has it open: nobody else can.
    bool heldByAnotherApplication = false;
    // What vendor request 8 answers instead of kMaxMessageSize: the largest frame that the
    // instrument says it takes.
    std::optional<uint32_t> maxMessageSize = std::nullopt;
};

struct NamedScenario {
    std::string_view name;    // stable, for command lines
    std::string_view effect;  // what the host meets
    Scenario scenario;
};

std::span<const NamedScenario> NamedScenarios();
// Null for a name that is not in NamedScenarios().
const NamedScenario* FindScenario(std::string_view name);

}  // namespace Sim
