#pragma once

#include "sim/lumaro/UsbIdentity.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Sim {

// How the instrument waits. A transport runs every task on the one thread that also brings the
// instrument its frames: the instrument is not guarded against concurrent calls.
class IScheduler {
public:
    virtual ~IScheduler() = default;
    // Runs task once, delayMs from now; 0 means at the next turn, never inside this call.
    virtual void Schedule(uint32_t delayMs, std::function<void()> task) = 0;
};

// The host's side of the cable, as the instrument sees it.
class IHostLink {
public:
    virtual ~IHostLink() = default;
    // The instrument appeared on the bus with this identity (plugged in, or back from a reboot).
    virtual void OnAttach(const UsbIdentity& identity) = 0;
    // It dropped off the bus.
    virtual void OnDetach() = 0;
    // It sent one frame: one bulk IN transfer.
    virtual void OnFrame(std::vector<uint8_t> frame) = 0;
    // It takes no more frames, but stays on the bus: a transport that can keep the host's writes
    // waiting, as a device that refuses every packet does, keeps them waiting from now on. The
    // instrument itself drops whatever still reaches it.
    virtual void OnStopTakingData() {}
};

}  // namespace Sim
