#pragma once

#include "usb/platform/EventObject.h"
#include "usb/platform/InterfaceHandle.h"

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Mirlo::Test::StandIn {

// What stands behind one WinUSB interface handle of the stand-in: the simulated bus's interface,
// and the overlapped transfers started on it. Each overlapped record gets a simulated transfer of
// its own; a thread of the stand-in waits for them and completes the record as the system does,
// from a thread of its own: it stores the bytes moved and the status in the record, then sets the
// record's event.
class CStandInInterface {
public:
    explicit CStandInInterface(std::shared_ptr<USB::Platform::IInterfaceHandle> device);
    // Transfers still in flight end unreported.
    ~CStandInInterface();

    CStandInInterface(const CStandInInterface&) = delete;
    CStandInInterface& operator=(const CStandInInterface&) = delete;

    USB::Platform::IInterfaceHandle& Device() { return *m_device; }

    using Starter = std::function<int32_t(USB::Platform::ITransfer&)>;
    // Starts the transfer on the record's simulated transfer, as WinUSB does with an overlapped
    // record: the record's event reset and its status pending. ERROR_IO_PENDING once it is under
    // way, or why it could not start.
    DWORD Start(OVERLAPPED& overlapped, uint8_t pipeId, const Starter& start);
    // Returns once no record of the pipe is in flight.
    void WaitForPipe(uint8_t pipeId);

private:
    struct Operation;

    Operation& OperationOf(OVERLAPPED& overlapped);
    void Complete();

    std::shared_ptr<USB::Platform::IInterfaceHandle> m_device;
    std::mutex m_lock;
    std::condition_variable m_completed;
    std::vector<std::unique_ptr<Operation>> m_operations;
    USB::Platform::CEventObject m_started{USB::Platform::CEventObject::ResetMode::Auto};
    USB::Platform::CEventObject m_stop{USB::Platform::CEventObject::ResetMode::Manual};
    std::thread m_completer;
};

}  // namespace Mirlo::Test::StandIn
