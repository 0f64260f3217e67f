#pragma once

#include "sim/bus/SimDevice.h"
#include "sim/replay/ReplayScript.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace Mirlo::USB::Platform {

// A device on the simulated bus that plays a capture's device back: it answers each frame that
// the host writes with what the device sent after the same frame in the capture, and leaves the
// bus and comes back where the device did (its reboots). Plug it in as the instrument:
//
//   auto replay = std::make_shared<CReplayDevice>(MakeReplayScript(ReadCapture(bytes)));
//   bus.Plug(replay, Ids::kWinUsbInterfaceClass);
//
// Host frames must match the captured ones in order (SameFrame); the first one that does not, or
// one beyond the capture's last, ends the replay: the device leaves the bus, and the outcome says
// what differed. Control transfers are answered by their setup, in the capture's order where it
// repeats itself: they are the host's questions about the device, and need not come in the same
// number. The host's reads, the times and the transfers' ids are not compared: they are the
// host's and the system's bookkeeping, not what the host said.
class CReplayDevice final : public ISimDevice {
public:
    struct Outcome {
        std::size_t framesMatched = 0;
        std::size_t framesCaptured = 0;
        std::string mismatch;  // not empty: why the replay ended early

        bool Complete() const { return mismatch.empty() && framesMatched == framesCaptured; }
    };

    // offBus: how long the device stays off the bus when it leaves it.
    explicit CReplayDevice(ReplayScript script,
                           std::chrono::milliseconds offBus = std::chrono::milliseconds(100));

    // Any thread.
    Outcome GetOutcome() const;

    // ISimDevice
    void OnPlugged(std::shared_ptr<CSimLink> link) override;
    std::vector<PipeInfo> GetPipes() override;
    void OnUnplugged() override;
    std::optional<std::vector<uint8_t>> OnControl(const SetupPacket& setup,
                                                  std::span<const uint8_t> data) override;
    void OnBulkOut(uint8_t pipeId, std::vector<uint8_t> transfer) override;

private:
    void Send(const std::vector<ReplayIn>& data);
    void LeaveBus(std::chrono::milliseconds offBus, bool comesBack);
    void End(std::string why);

    const ReplayScript m_script;
    const std::chrono::milliseconds m_offBus;
    // The bus thread's, but for the outcome.
    std::shared_ptr<CSimLink> m_link;
    std::size_t m_nextControl = 0;
    mutable std::mutex m_mutex;
    Outcome m_outcome;
};

}  // namespace Mirlo::USB::Platform
