#pragma once

#include "usb/platform/Transfer.h"

#include <map>
#include <mutex>

namespace Mirlo::USB::Capture {

class CCapturingFileTransfer;

// The file transfer records of the older drivers' devices by the record that their completions
// name, so that a completion taken off the queue reaches the capture. Any thread.
class CDriverTransferRegistry {
public:
    void Add(const void* record, CCapturingFileTransfer& transfer);
    void Remove(const void* record);
    // Records the completion when the record is one of ours.
    void Completed(const void* record, const Platform::TransferResult& result);

private:
    std::mutex m_mutex;
    std::map<const void*, CCapturingFileTransfer*> m_transfers;
};

}  // namespace Mirlo::USB::Capture
