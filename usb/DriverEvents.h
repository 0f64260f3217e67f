#pragma once

#include "usb/platform/EventObject.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Mirlo::USB {

class CDriverSession;
class IFactoryCallback;

// The event objects that the older drivers signal, one per slot, and the EventListenerThread that
// has the open session of a signalled slot read its driver's event records. Made with the manager
// and ended with it.
class CDriverEvents {
public:
    CDriverEvents(uint8_t slotCount, IFactoryCallback& factoryCallback);
    ~CDriverEvents();

    CDriverEvents(const CDriverEvents&) = delete;
    CDriverEvents& operator=(const CDriverEvents&) = delete;

    Platform::CEventObject& SlotEvent(uint8_t slot) { return m_slotEvents[slot]; }

    void Attach(uint8_t slot, CDriverSession& session);
    // Once this returns the session is asked for no record again.
    void Detach(uint8_t slot);

private:
    void EventListenerThread();

    IFactoryCallback& m_factoryCallback;
    Platform::CEventObject m_stopEvent{Platform::CEventObject::ResetMode::Manual};
    std::deque<Platform::CEventObject> m_slotEvents;
    std::mutex m_lock;  // held while a session reads its records
    std::vector<CDriverSession*> m_sessions;
    std::thread m_thread;
};

}  // namespace Mirlo::USB
