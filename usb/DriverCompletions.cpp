#include "usb/DriverCompletions.h"

#include "usb/DriverSession.h"
#include "usb/ParkedTransfers.h"
#include "usb/platform/ThreadPriority.h"
#include "usb/platform/USBServices.h"

#include <cstdlib>

namespace Mirlo::USB {

CDriverCompletions::CDriverCompletions(Platform::IUSBServices& services, uint8_t slotCount,
                                       CParkedTransfers& parked)
    : m_parked(parked)
    , m_sessions(slotCount, nullptr)
{
    Platform::CompletionQueueResult queue = services.CreateCompletionQueue();
    if (!queue.queue)
        std::exit(-1);
    m_queue = std::move(queue.queue);
    m_thread = std::thread([this] { IOCompletionThread(); });
}

CDriverCompletions::~CDriverCompletions()
{
    // Queued after every completion of the closed devices, so the thread ends between two
    // dispatches. If it cannot be queued the thread would never end: the process cannot go on.
    if (m_queue->Wake() != 0)
        std::exit(-1);
    m_thread.join();
}

void CDriverCompletions::Attach(uint8_t slot, CDriverSession& session)
{
    const std::lock_guard guard(m_lock);
    m_sessions[slot] = &session;
}

void CDriverCompletions::Detach(uint8_t slot)
{
    const std::lock_guard guard(m_lock);
    if (CDriverSession* session = m_sessions[slot])
        session->ParkUnended(m_parked);
    m_sessions[slot] = nullptr;
}

void CDriverCompletions::IOCompletionThread()
{
    Platform::RaiseThreadPriority();
    for (;;) {
        const std::optional<Platform::Completion> completion = m_queue->Dequeue();
        if (!completion)
            continue;
        // The wake-up that the destruction queues: it comes between two dispatches, never during
        // one.
        if (completion->record == nullptr)
            return;
        OnCompletion(*completion);
    }
}

void CDriverCompletions::OnCompletion(const Platform::Completion& completion)
{
    // Under the lock that a session leaves by, with its unended transfers parked: a completion is
    // either the session's or a parked transfer's.
    const std::lock_guard guard(m_lock);
    // A parked transfer's completion reaches nobody: its session has closed, and the next one of
    // the slot must not take it for its own.
    if (m_parked.DropCompleted(completion.record))
        return;
    // A completion for a slot with no device open has nobody to tell.
    if (completion.key < m_sessions.size() && m_sessions[completion.key] != nullptr)
        m_sessions[completion.key]->OnCompletion(completion);
}

}  // namespace Mirlo::USB
