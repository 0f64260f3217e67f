/*
 * Keeps transfers alive in one list guarded by a mutex. Each entry ends either when a completion
 * names its record or when its event is set.
 */
#include "usb/ParkedTransfers.h"

#include "usb/platform/EventObject.h"

#include <algorithm>
#include <utility>

namespace Mirlo::USB {

CParkedTransfers::~CParkedTransfers()
{
    // Ended entries are released first, so only those still in flight are kept for good.
    DropEnded();
    // Reachable for the process's whole life: the system may still write into them.
    static auto* const kept = new std::vector<Keep>;
    for (Parked& parked : m_parked)
        kept->push_back(std::move(parked.keep));
}

void CParkedTransfers::ParkUntilCompletion(const void* record, Keep keep)
{
    const std::lock_guard guard(m_lock);
    m_parked.push_back({record, nullptr, std::move(keep)});
}

void CParkedTransfers::ParkUntilSet(const Platform::CEventObject& ended, Keep keep)
{
    const std::lock_guard guard(m_lock);
    m_parked.push_back({nullptr, &ended, std::move(keep)});
}

bool CParkedTransfers::DropCompleted(const void* record)
{
    // The keep is moved out under the lock and released at return, after the lock is gone. Entries
    // parked on an event have a null record, so a null never drops one of them.
    Keep dropped;
    {
        const std::lock_guard guard(m_lock);
        const auto found = std::ranges::find(m_parked, record, &Parked::record);
        if (record == nullptr || found == m_parked.end())
            return false;
        dropped = std::move(found->keep);
        m_parked.erase(found);
    }
    return true;
}

void CParkedTransfers::DropEnded()
{
    // This is declared before the guard, so the keeps are released only after the lock is let go.
    std::vector<Keep> dropped;
    const std::lock_guard guard(m_lock);
    std::erase_if(m_parked, [&dropped](Parked& parked) {
        if (parked.ended == nullptr || !parked.ended->IsSet())
            return false;
        dropped.push_back(std::move(parked.keep));
        return true;
    });
}

}  // namespace Mirlo::USB
