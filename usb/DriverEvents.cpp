/*
 * Runs one listener thread that waits on a stop event and one auto-reset event per slot, and has
 * the session attached to a signalled slot read its driver's event records. Attach and Detach
 * change a slot's session under the lock held while a session reads, so once Detach returns that
 * session is not called again. Destruction sets the stop event and joins the thread.
 */
#include "usb/DriverEvents.h"

#include "usb/DriverSession.h"
#include "usb/USBCallbacks.h"
#include "usb/platform/ThreadPriority.h"

namespace Mirlo::USB {

CDriverEvents::CDriverEvents(uint8_t slotCount, IFactoryCallback& factoryCallback)
    : m_factoryCallback(factoryCallback)
    , m_sessions(slotCount, nullptr)
{
    // A deque keeps earlier events at their addresses as more are added, so references from
    // SlotEvent stay valid.
    for (uint8_t index = 0; index < slotCount; ++index)
        m_slotEvents.emplace_back(Platform::CEventObject::ResetMode::Auto);
    m_thread = std::thread([this] { EventListenerThread(); });
}

CDriverEvents::~CDriverEvents()
{
    m_stopEvent.Set();
    m_thread.join();
}

void CDriverEvents::Attach(uint8_t slot, CDriverSession& session)
{
    const std::lock_guard guard(m_lock);
    m_sessions[slot] = &session;
}

void CDriverEvents::Detach(uint8_t slot)
{
    const std::lock_guard guard(m_lock);
    m_sessions[slot] = nullptr;
}

void CDriverEvents::EventListenerThread()
{
    Platform::RaiseThreadPriority();
    // The stop event is at index 0, so slot n is at wait index n + 1.
    std::vector<Platform::CEventObject*> events{&m_stopEvent};
    for (Platform::CEventObject& event : m_slotEvents)
        events.push_back(&event);
    for (;;) {
        const Platform::WaitResult wait = Platform::WaitForAny(events);
        // A failed wait is reported once and ends listening for every slot.
        if (wait.status != Platform::WaitStatus::Signalled) {
            m_factoryCallback.OnUSBError({USBResultCode::WaitFailed, wait.systemError});
            return;
        }
        if (wait.index == 0)
            return;
        const std::lock_guard guard(m_lock);
        if (CDriverSession* session = m_sessions[wait.index - 1])
            session->ReadDriverEvents();
    }
}

}  // namespace Mirlo::USB
