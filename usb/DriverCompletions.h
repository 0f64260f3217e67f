#pragma once

#include "usb/platform/DriverDevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Mirlo::USB {

namespace Platform {
class IUSBServices;
}  // namespace Platform

class CDriverSession;
class CParkedTransfers;

// The one completion queue of the older drivers' devices and the IOCompletionThread that hands
// each completion to the open session of its slot, or drops it when its transfer was parked. Made
// with the manager and ended with it.
class CDriverCompletions {
public:
    // Without a queue no device of the older drivers could complete a transfer: the process ends,
    // as the product has always done, before any worker runs.
    CDriverCompletions(Platform::IUSBServices& services, uint8_t slotCount,
                       CParkedTransfers& parked);
    ~CDriverCompletions();

    CDriverCompletions(const CDriverCompletions&) = delete;
    CDriverCompletions& operator=(const CDriverCompletions&) = delete;

    Platform::ICompletionQueue& Queue() { return *m_queue; }

    // The session of the slot gets the completions with its key from now on.
    void Attach(uint8_t slot, CDriverSession& session);
    // Once this returns the session hears of no completion again; what it still has in flight is
    // parked, in the same step.
    void Detach(uint8_t slot);

private:
    void IOCompletionThread();
    void OnCompletion(const Platform::Completion& completion);

    CParkedTransfers& m_parked;
    std::unique_ptr<Platform::ICompletionQueue> m_queue;
    std::mutex m_lock;  // held while a completion is dispatched
    std::vector<CDriverSession*> m_sessions;
    std::thread m_thread;
};

}  // namespace Mirlo::USB
