#include "app/linux/LogindSleepInhibitor.h"

#include <utility>

CLogindSleepInhibitor::CLogindSleepInhibitor(std::string who) : m_who(std::move(who)) {}

void CLogindSleepInhibitor::Allow(bool allow)
{
    if (allow) {
        m_lock = {};
    } else if (!m_lock.IsHeld()) {
        // A connection for the one call: the lock outlives it, and nothing else is asked of logind.
        m_lock = Lumaro::Linux::CLogindBus().Inhibit(
            "sleep:idle", m_who, "Updating the instrument's operating system", "block");
    }
}
