#pragma once

#include "sim/hosted/SimHostedLumaro.h"
#include "sim/lumaro/Config.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace Mirlo::USB::Platform {

// How an older instrument on the simulated bus presents itself to the host through its driver.
struct SimDriverConfig {
    ::Sim::Config instrument;  // what runs inside: the instrument's Ctrl side and its identity
    uint16_t productId = 0x0002;
    std::string driverName = "QUORRA";
    std::string interfaceName = "Control";
    uint16_t interfaceNumber = 0;
    uint16_t portType = 1;
    std::string description = "Quorra control port";
    std::set<uint32_t> refusedCodes;  // requests that its driver refuses
};

// An older instrument of the maker behind its older kernel driver: the driver answers the
// I/O-control requests (its name, the string indices, the interface number, control transfers
// passed through, event registration and event records); a file write is one frame in and each
// frame the instrument sends is read by one file read. Plug it in under an older driver's class:
//
//   auto quorra = std::make_shared<CSimDriverInstrument>(config);
//   const uint32_t port = bus.Plug(quorra, Ids::kQuorraInterfaceClass);
//
// It works on the bus thread; look at it through Inspect.
class CSimDriverInstrument final : public CSimHostedLumaro {
public:
    static constexpr uint8_t kBulkIn = 0x81;
    static constexpr uint8_t kBulkOut = 0x01;

    CSimDriverInstrument();
    explicit CSimDriverInstrument(SimDriverConfig config);

    // Queues one 16-byte event record and signals the event the host registered, if any.
    void RaiseEvent(const std::array<uint8_t, 16>& record);
    // Takes no more file writes for the rest of its stay on the bus: they stay in flight.
    void StopTakingData();
    // From now on its driver refuses these requests (in place of the configured ones).
    void Refuse(std::set<uint32_t> codes);
    // Whether the host has an event registered with the driver now.
    bool IsEventRegistered();

private:
    // ISimDevice
    std::vector<PipeInfo> GetPipes() override;
    std::optional<std::vector<uint8_t>> OnControl(const SetupPacket& setup,
                                                  std::span<const uint8_t> data) override;
    void OnBulkOut(uint8_t pipeId, std::vector<uint8_t> transfer) override;
    std::optional<std::vector<uint8_t>> OnIoControl(uint32_t code,
                                                    std::span<const uint8_t> in) override;

    // ::Sim::IHostLink: attaches under its own product id.
    void OnAttach(const ::Sim::UsbIdentity& identity) override;

    // A control transfer passed through by the driver: the setup's 8 bytes in.
    std::optional<std::vector<uint8_t>> PassThrough(std::span<const uint8_t> setup) const;

    const SimDriverConfig m_config;
    // Bus thread only.
    std::set<uint32_t> m_refusedCodes;
    std::optional<uint64_t> m_registeredEvent;
    std::deque<std::array<uint8_t, 16>> m_events;
};

}  // namespace Mirlo::USB::Platform
