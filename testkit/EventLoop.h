#pragma once

#include <chrono>
#include <functional>

class wxTimer;

namespace Mirlo::Test {

// Drive the toolkit's console event loop on the calling thread, as the application's own loop
// would: queued events (AddPendingEvent, QueueEvent, CallAfter) and expired timers are delivered.
// Both stop at the limit, so a test never hangs on something that does not come.

inline constexpr std::chrono::milliseconds kPumpLimit{5000};

// Until nothing is queued and no timer is due. Returns whether that point was reached.
bool PumpEventsUntilIdle(std::chrono::milliseconds limit = kPumpLimit);

// Until done() holds, waiting for timers meanwhile. done() is checked before the first event
// and after each batch of queued events. Returns done().
bool PumpEventsUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = kPumpLimit);

// Fires a running one-shot timer now, as its expiry would: stops it, then calls its Notify.
// Returns false, firing nothing, when the timer was not running.
bool FireTimer(wxTimer& timer);

}  // namespace Mirlo::Test
