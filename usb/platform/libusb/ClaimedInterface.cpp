/*
 * Tracks the transfers in flight on one claimed interface and tears it down: Release cancels the
 * tracked transfers and waits until their completions untrack them, and only then releases the
 * claim and closes the device.
 */
#include "usb/platform/libusb/ClaimedInterface.h"

#include <algorithm>

namespace Mirlo::USB::Platform::LibusbDetail {

CClaimedInterface::CClaimedInterface(libusb_device_handle* device, uint8_t interfaceNumber,
                                     std::vector<PipeInfo> pipes)
    : m_device(device)
    , m_interfaceNumber(interfaceNumber)
    , m_pipes(std::move(pipes))
{
}

CClaimedInterface::~CClaimedInterface()
{
    Release();
}

void CClaimedInterface::Release()
{
    // A second call, such as the destructor's after an explicit Release, finds the handle null and
    // returns.
    std::unique_lock held(lock);
    if (m_device == nullptr)
        return;
    // Every transfer has to complete before the handle that carries it is closed.
    AbortLocked(held, kAllPipes);
    // A device that has gone refuses the release; closing is all that is left then.
    libusb_release_interface(m_device, m_interfaceNumber);
    libusb_close(m_device);
    m_device = nullptr;
}

const PipeInfo* CClaimedInterface::FindPipe(uint8_t id) const
{
    const auto found = std::ranges::find(m_pipes, id, &PipeInfo::id);
    return found != m_pipes.end() ? &*found : nullptr;
}

void CClaimedInterface::UntrackLocked(libusb_transfer* transfer)
{
    std::erase(m_inFlight, transfer);
    // Every waiter wakes, since aborts on different pipes may wait at once, and each rechecks its
    // own pipe.
    changed.notify_all();
}

bool CClaimedInterface::AnyInFlightLocked(int pipe) const
{
    return std::ranges::any_of(m_inFlight, [pipe](const libusb_transfer* transfer) {
        // kAllPipes is -1, which no endpoint address equals.
        return pipe == kAllPipes || transfer->endpoint == pipe;
    });
}

void CClaimedInterface::AbortLocked(std::unique_lock<std::mutex>& held, int pipe)
{
    for (libusb_transfer* transfer : m_inFlight) {
        // A transfer that is completing already cannot be cancelled; it completes all the same.
        if (pipe == kAllPipes || transfer->endpoint == pipe)
            libusb_cancel_transfer(transfer);
    }
    // The wait gives up the lock, so completions on the event thread can take it and untrack their
    // transfers.
    changed.wait(held, [this, pipe] { return !AnyInFlightLocked(pipe); });
}

}  // namespace Mirlo::USB::Platform::LibusbDetail
