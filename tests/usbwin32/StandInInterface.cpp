/*
 * Emulates WinUSB's overlapped transfers over a simulated interface. Start binds each OVERLAPPED
 * record to a reusable Operation that holds a transfer and its done event, marks the record
 * pending and starts the transfer. One completer thread waits on the stop event, the started event
 * and each in-flight operation's done event. For a finished operation it writes the result into
 * the record, sets the caller's event and wakes WaitForPipe. m_lock guards the operation list and
 * each operation's flags between the callers and the completer.
 */
#include "tests/usbwin32/StandInInterface.h"

#include "tests/usbwin32/StandInErrors.h"

#include <algorithm>
#include <atomic>

namespace Mirlo::Test::StandIn {

using USB::Platform::CEventObject;

namespace {

// The system writes a record's outcome while its owner may look at it.
void SetStatus(OVERLAPPED& overlapped, ULONG_PTR status)
{
    // With release order, a reader that sees the final status with acquire also sees the byte
    // count stored just before it.
    std::atomic_ref(overlapped.Internal).store(status, std::memory_order_release);
}

}  // namespace

struct CStandInInterface::Operation {
    Operation(OVERLAPPED& record, USB::Platform::IInterfaceHandle& device)
        : overlapped(&record)
        , transfer(device.CreateTransfer(done))
    {
    }

    OVERLAPPED* overlapped;
    CEventObject done{CEventObject::ResetMode::Manual};
    std::unique_ptr<USB::Platform::ITransfer> transfer;
    uint8_t pipe = 0;
    bool inFlight = false;
};

CStandInInterface::CStandInInterface(std::shared_ptr<USB::Platform::IInterfaceHandle> device)
    : m_device(std::move(device))
    , m_completer([this] { Complete(); })
{
}

CStandInInterface::~CStandInInterface()
{
    m_stop.Set();
    m_completer.join();
}

CStandInInterface::Operation& CStandInInterface::OperationOf(OVERLAPPED& overlapped)
{
    // Operations are looked up by the record's address, so a record used before gets its earlier
    // operation and transfer back.
    const auto found = std::ranges::find(m_operations, &overlapped, &Operation::overlapped);
    if (found != m_operations.end())
        return **found;
    return *m_operations.emplace_back(std::make_unique<Operation>(overlapped, *m_device));
}

DWORD CStandInInterface::Start(OVERLAPPED& overlapped, uint8_t pipeId, const Starter& start)
{
    const std::lock_guard guard(m_lock);
    Operation& operation = OperationOf(overlapped);
    // A record whose previous transfer has not completed cannot start another.
    if (operation.inFlight)
        return ERROR_BUSY;
    // The caller's event and done are reset before starting, so neither a waiter nor the completer
    // sees the previous completion.
    ResetEvent(overlapped.hEvent);
    std::atomic_ref(overlapped.InternalHigh).store(0, std::memory_order_relaxed);
    SetStatus(overlapped, STATUS_PENDING);
    operation.done.Reset();
    // A refused start leaves inFlight false and puts the error in the record's status, so
    // GetOverlappedResult reports it too.
    if (const int32_t error = start(*operation.transfer)) {
        const DWORD refused = WindowsError(error, Moment::Call);
        SetStatus(overlapped, OverlappedStatus(refused));
        return refused;
    }
    operation.inFlight = true;
    operation.pipe = pipeId;
    // Wakes the completer so it rebuilds its wait list with this operation's done event.
    m_started.Set();
    return ERROR_IO_PENDING;
}

void CStandInInterface::WaitForPipe(uint8_t pipeId)
{
    std::unique_lock held(m_lock);
    // Returns once no operation on this pipe is in flight; Complete notifies after each
    // completion.
    m_completed.wait(held, [&] {
        return std::ranges::none_of(m_operations, [&](const std::unique_ptr<Operation>& o) {
            return o->inFlight && o->pipe == pipeId;
        });
    });
}

void CStandInInterface::Complete()
{
    for (;;) {
        // Indexes 0 and 1 are stop and started; each later index i maps to waiting[i - 2], e.g.
        // index 3 is waiting[1].
        std::vector<CEventObject*> events = {&m_stop, &m_started};
        std::vector<Operation*> waiting;
        {
            const std::lock_guard guard(m_lock);
            for (const std::unique_ptr<Operation>& operation : m_operations) {
                if (operation->inFlight) {
                    events.push_back(&operation->done);
                    waiting.push_back(operation.get());
                }
            }
        }
        const USB::Platform::WaitResult wait = USB::Platform::WaitForAny(events);
        if (wait.status != USB::Platform::WaitStatus::Signalled || wait.index == 0)
            return;
        if (wait.index == 1)
            continue;

        const std::lock_guard guard(m_lock);
        Operation& operation = *waiting[wait.index - 2];
        const USB::Platform::TransferResult result = operation.transfer->GetResult();
        // done is reset so the next pass does not count this completion again.
        operation.done.Reset();
        operation.inFlight = false;
        OVERLAPPED& overlapped = *operation.overlapped;
        std::atomic_ref(overlapped.InternalHigh).store(result.bytes, std::memory_order_relaxed);
        SetStatus(overlapped,
                  OverlappedStatus(WindowsError(result.systemError, Moment::Completion)));
        // The caller's event is set only after the status is final, so a woken waiter reads the
        // outcome.
        SetEvent(overlapped.hEvent);
        m_completed.notify_all();
    }
}

}  // namespace Mirlo::Test::StandIn
