#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace Mirlo::USB {

namespace Platform {
class CEventObject;
}  // namespace Platform

// Transfers that the system did not end when their session closed: a driver without a cancel
// routine keeps a read in flight until the device sends something. The system still writes into
// such a transfer's record and buffer, and on the driver path its completion names the record by
// its address, so both stay alive here, apart from any session, until the transfer has ended; no
// new record can take that address meanwhile. Those still in flight when the list goes are kept
// for the rest of the process. Any thread.
class CParkedTransfers {
public:
    // Whatever keeps one transfer's record, buffer and event alive; released as a whole.
    using Keep = std::shared_ptr<void>;

    CParkedTransfers() = default;
    ~CParkedTransfers();

    CParkedTransfers(const CParkedTransfers&) = delete;
    CParkedTransfers& operator=(const CParkedTransfers&) = delete;

    // A transfer whose completion arrives on the completion queue, naming the record.
    void ParkUntilCompletion(const void* record, Keep keep);
    // A transfer whose completion sets the event.
    void ParkUntilSet(const Platform::CEventObject& ended, Keep keep);

    // The completion of a parked transfer has arrived: it is dropped, and true. False for a record
    // that is not parked.
    bool DropCompleted(const void* record);
    // Drops the transfers whose event says that they have ended.
    void DropEnded();

private:
    struct Parked {
        const void* record;                   // null: ended when the event is set
        const Platform::CEventObject* ended;  // null: ended by the completion of the record
        Keep keep;
    };

    std::mutex m_lock;
    std::vector<Parked> m_parked;
};

}  // namespace Mirlo::USB
