#pragma once

#include "usb/platform/InterfaceHandle.h"

#include <libusb.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace Mirlo::USB::Platform::LibusbDetail {

// What one open interface handle and its transfer records share: the device handle with the
// claimed interface, its endpoints, the policies set on them, and the transfers in flight. One lock
// guards all of it; transfer completions, which arrive on the event thread, take it too, so a
// thread that waits for a completion waits on `changed` under it.
class CClaimedInterface {
public:
    CClaimedInterface(libusb_device_handle* device, uint8_t interfaceNumber,
                      std::vector<PipeInfo> pipes);
    // Whatever the release left: the device must be released by then.
    ~CClaimedInterface();

    CClaimedInterface(const CClaimedInterface&) = delete;
    CClaimedInterface& operator=(const CClaimedInterface&) = delete;

    // Ends every transfer in flight, then gives up the claim and closes the device. Calls made
    // afterwards fail with EBADF.
    void Release();

    const std::vector<PipeInfo>& Pipes() const { return m_pipes; }
    const PipeInfo* FindPipe(uint8_t id) const;

    // --- with the lock held ---

    // 0, or why the interface cannot be used any more.
    int32_t UsableLocked() const { return m_device != nullptr ? 0 : EBADF; }
    libusb_device_handle* DeviceLocked() const { return m_device; }
    void TrackLocked(libusb_transfer* transfer) { m_inFlight.push_back(transfer); }
    void UntrackLocked(libusb_transfer* transfer);
    // Cancels the transfers in flight on the pipe (every pipe: kAllPipes) and waits until each
    // has completed.
    static constexpr int kAllPipes = -1;
    void AbortLocked(std::unique_lock<std::mutex>& held, int pipe);

    std::set<uint8_t> terminatedPipes;         // short-packet-terminate set
    std::map<uint8_t, unsigned> timeLimitsMs;  // by pipe; a pipe without one has no time limit
    std::mutex lock;
    std::condition_variable changed;  // a transfer completed

private:
    bool AnyInFlightLocked(int pipe) const;

    libusb_device_handle* m_device;  // null once released
    const uint8_t m_interfaceNumber;
    const std::vector<PipeInfo> m_pipes;
    std::vector<libusb_transfer*> m_inFlight;
};

}  // namespace Mirlo::USB::Platform::LibusbDetail
