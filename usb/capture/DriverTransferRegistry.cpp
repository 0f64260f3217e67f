/*
 * Lets a completion dequeued on any thread reach the capturing transfer registered for its record,
 * with one mutex guarding the map against concurrent adds, removals and lookups.
 */
#include "usb/capture/DriverTransferRegistry.h"

#include "usb/capture/CapturingFileTransfer.h"

namespace Mirlo::USB::Capture {

void CDriverTransferRegistry::Add(const void* record, CCapturingFileTransfer& transfer)
{
    const std::lock_guard lock(m_mutex);
    // Adding the same record again replaces the transfer it maps to.
    m_transfers[record] = &transfer;
}

void CDriverTransferRegistry::Remove(const void* record)
{
    const std::lock_guard lock(m_mutex);
    m_transfers.erase(record);
}

void CDriverTransferRegistry::Completed(const void* record, const Platform::TransferResult& result)
{
    // Under the lock, so that the transfer is not destroyed meanwhile.
    const std::lock_guard lock(m_mutex);
    // Records never added, or already removed, are ignored; the transfer's Completed runs under
    // the lock, so it must not call back into this registry.
    if (const auto found = m_transfers.find(record); found != m_transfers.end())
        found->second->Completed(result);
}

}  // namespace Mirlo::USB::Capture
