#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace Mirlo::USB::Platform {

namespace SimDetail {
class CBusState;
struct Port;
}  // namespace SimDetail

// A device's end of its cable on the simulated bus. Every call may come from any thread; once the
// device is unplugged, or the bus is gone, calls change nothing.
class CSimLink {
public:
    CSimLink(std::shared_ptr<SimDetail::CBusState> bus, std::shared_ptr<SimDetail::Port> port);

    uint32_t GetPortNumber() const;

    // The device appears on the bus (the host hears a device change), or drops off it: open
    // handles die, and their transfers in flight fail.
    void Attach();
    void Detach();
    // Queues the data of one IN transfer on the pipe: a bulk frame, or an interrupt packet. The
    // host's reads take it in order; a read shorter than the data takes the rest next time.
    // Dropped while the device is off the bus.
    void SendIn(uint8_t pipeId, std::span<const uint8_t> data);
    // The device takes no more packets on the OUT pipe for the rest of its stay on the bus, as a
    // device that hangs: the host's writes there wait until they are aborted, run out of their
    // time limit or the device leaves.
    void StopTakingData(uint8_t pipeId);
    void SetHeldByAnotherApplication(bool held);
    // Sets the event that the host gave the device's driver under that token (the input of its
    // request, see CSimDriverHandle); nothing when it gave none.
    void SignalEvent(uint64_t token);

    // Runs the task on the bus thread after the delay (0: at the bus's next turn).
    void Schedule(std::chrono::milliseconds delay, std::function<void()> task);
    // Runs fn on the bus thread and returns when it has: at once when called there, and on the
    // calling thread once the bus has stopped.
    void Invoke(const std::function<void()>& fn);

private:
    std::shared_ptr<SimDetail::CBusState> m_bus;
    std::shared_ptr<SimDetail::Port> m_port;
};

}  // namespace Mirlo::USB::Platform
