/*
 * Implements one reusable transfer record on the simulated bus, carrying at most one read or write
 * at a time. While a transfer runs, its shared Transfer state is listed in the attachment's
 * in-flight list, so the bus can complete it from a delivery, from IN data arriving, a time limit,
 * a fault or a cancel. Each task posted to the bus holds the state and the generation of its
 * start, and completes it only if that same start is still in flight. Read and Write start under
 * the bus lock; GetResult and Poll return the result once the bus has cleared inFlight.
 */
#include "sim/bus/SimTransfer.h"

#include "sim/bus/SimDevice.h"
#include "sim/bus/SimInterfaceHandle.h"

#include "sim/bus/SimErrors.h"
#include "usb/platform/TimedOutError.h"

namespace Mirlo::USB::Platform::SimDetail {

using namespace std::chrono_literals;

int32_t SessionErrorLocked(const Session& session)
{
    // Released is checked first: a closed handle reports kBadHandle even when the device has also
    // gone.
    if (session.released)
        return SimErrors::kBadHandle;
    if (!session.attachment->present)
        return SimErrors::kDeviceGone;
    return 0;
}

CSimTransfer::CSimTransfer(std::shared_ptr<CBusState> bus, std::shared_ptr<Session> session,
                           CEventObject& completion)
    : m_bus(std::move(bus))
    , m_session(std::move(session))
    , m_state(std::make_shared<Transfer>(completion))
{
}

// Takes a callback instead of an event; the driver handle's file transfers use this to push to a
// completion queue.
CSimTransfer::CSimTransfer(std::shared_ptr<CBusState> bus, std::shared_ptr<Session> session,
                           Transfer::Notify completion)
    : m_bus(std::move(bus))
    , m_session(std::move(session))
    , m_state(std::make_shared<Transfer>(std::move(completion)))
{
}

// Destroying a record in flight completes it as cancelled, so bus tasks posted for it find it no
// longer in flight and leave it alone.
CSimTransfer::~CSimTransfer()
{
    const std::lock_guard guard(m_bus->lock);
    if (m_state->inFlight)
        m_bus->CompleteLocked(*m_session->attachment, *m_state, {0, SimErrors::kCancelled});
}

// The checks run in order: session, busy record, pipe existence and direction, StartTransfer
// fault. Any failure leaves the state untouched; only after all of them is the transfer marked in
// flight.
int32_t CSimTransfer::StartLocked(uint8_t pipeId, bool in)
{
    if (const int32_t error = SessionErrorLocked(*m_session))
        return error;
    if (m_state->inFlight)
        return SimErrors::kBusy;
    Attachment& attachment = *m_session->attachment;
    const PipeInfo* pipe = attachment.FindPipe(pipeId);
    if (pipe == nullptr || pipe->IsIn() != in)
        return SimErrors::kInvalidArgument;
    if (const int32_t error =
            CBusState::TakeFaultLocked(*m_session->port, SimFault::StartTransfer, pipeId))
        return error;

    m_state->inFlight = true;
    m_state->pipe = pipeId;
    m_state->result = {};
    // This fault is taken at every start, so it applies to the next transfer on that pipe, or on
    // any pipe when armed with kAnyPipe.
    m_state->ignoredCancelError =
        CBusState::TakeFaultLocked(*m_session->port, SimFault::IgnoreCancel, pipeId);
    // The generation separates tasks posted for this start from those of an earlier start of the
    // same record.
    ++m_state->generation;
    attachment.inFlight.push_back(m_state);
    // Clearing the previous start's limit means a pipe without a limit gets none.
    m_state->timeLimit.reset();
    if (const auto limit = attachment.timeLimits.find(pipeId); limit != attachment.timeLimits.end())
        WatchTimeLimitLocked(limit->second);
    return 0;
}

// Each record has at most one watch task: a new start only moves timeLimit, and a watch that runs
// early posts itself again for the time left.
void CSimTransfer::WatchTimeLimitLocked(std::chrono::milliseconds limit)
{
    m_state->timeLimit = CBusState::Clock::now() + limit;
    if (m_state->timeLimitWatched)
        return;
    m_state->timeLimitWatched = true;
    // Runs at the limit of the transfer that started it; a later transfer's limit is later.
    struct Watch {
        CBusState* bus;
        std::shared_ptr<Attachment> attachment;
        std::shared_ptr<Transfer> state;

        void operator()() const
        {
            const std::lock_guard guard(bus->lock);
            if (!state->inFlight || !state->timeLimit) {
                state->timeLimitWatched = false;
                return;
            }
            // The time left is rounded up, so the watch never fires before the deadline; e.g. 2.3
            // ms left posts it again after 3 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*state->timeLimit -
                                                                           CBusState::Clock::now());
            if (left > 0ms) {
                bus->PostLocked(left, *this);
                return;
            }
            state->timeLimitWatched = false;
            // The transfer ends with the timeout error and reports nothing moved.
            bus->CompleteLocked(*attachment, *state, {0, TimedOutError()});
        }
    };
    m_bus->PostLocked(limit, Watch{m_bus.get(), m_session->attachment, m_state});
}

// When the CompleteTransfer fault is armed, the transfer fails through a bus task instead of
// running, and its start still returns 0.
bool CSimTransfer::QueueFailureLocked(uint8_t pipeId)
{
    const int32_t error =
        CBusState::TakeFaultLocked(*m_session->port, SimFault::CompleteTransfer, pipeId);
    if (error == 0)
        return false;
    PostFailureLocked(0ms, error);
    return true;
}

void CSimTransfer::PostFailureLocked(std::chrono::milliseconds delay, int32_t error)
{
    // The task completes the transfer only if the same start is still in flight, so a failure
    // posted before a cancel and restart does not end the new transfer.
    m_bus->PostLocked(delay, [bus = m_bus.get(), attachment = m_session->attachment,
                              state = m_state, generation = m_state->generation, error] {
        const std::lock_guard guard(bus->lock);
        if (state->inFlight && state->generation == generation)
            bus->CompleteLocked(*attachment, *state, {0, error});
    });
}

int32_t CSimTransfer::Read(uint8_t pipeId, std::span<uint8_t> buffer)
{
    const std::lock_guard guard(m_bus->lock);
    if (const int32_t error = StartLocked(pipeId, true))
        return error;
    // The buffer must stay valid until completion, since the bus fills it from the arriving data.
    m_state->in = buffer;
    if (QueueFailureLocked(pipeId))
        return 0;
    // What the device has sent already completes the read at once, as a system completes a read
    // from the data it holds; otherwise the device's next frame does.
    m_bus->ServeInLocked(*m_session->attachment, pipeId);
    return 0;
}

int32_t CSimTransfer::Write(uint8_t pipeId, std::span<const uint8_t> data)
{
    {
        const std::lock_guard guard(m_bus->lock);
        if (const int32_t error = StartLocked(pipeId, false))
            return error;
        // The data must stay valid until completion, since the delivery task reads it on the bus
        // thread.
        m_state->out = data;
        if (QueueFailureLocked(pipeId))
            return 0;
        QueueDeliveryLocked(pipeId);
    }
    m_bus->WakeBus();
    return 0;
}

void CSimTransfer::QueueDeliveryLocked(uint8_t pipeId)
{
    m_bus->QueueLocked(0ms, [bus = m_bus.get(), attachment = m_session->attachment, state = m_state,
                             generation = m_state->generation, device = m_session->port->device,
                             pipeId] {
        std::vector<uint8_t> frame;
        {
            const std::lock_guard deliver(bus->lock);
            // The task does nothing when its start was cancelled or restarted, or when the device
            // has left.
            if (!state->inFlight || state->generation != generation || !attachment->present)
                return;
            // A device that takes no more data refuses every packet: the write waits.
            if (attachment->refusingPipes.contains(pipeId))
                return;
            // A device takes packets until a short one ends the transfer; without the policy a
            // write of whole packets leaves it waiting for the next write.
            const std::span<const uint8_t> out = state->out;
            const uint16_t packet = attachment->FindPipe(pipeId)->maximumPacketSize;
            // E.g. with 64-byte packets, a 64-byte write and then a 10-byte write complete one by
            // one but reach the device as one 74-byte frame; a lone 128-byte write ends a frame
            // only with the terminate policy, or at a later short or empty write.
            std::vector<uint8_t>& pending = attachment->undelimited[pipeId];
            pending.insert(pending.end(), out.begin(), out.end());
            const bool ends = out.empty() || packet == 0 || out.size() % packet != 0 ||
                              attachment->terminatedPipes.contains(pipeId);
            // The write completes with its full size even when the frame is held back for later
            // writes.
            bus->CompleteLocked(*attachment, *state, {static_cast<uint32_t>(out.size()), 0});
            if (!ends)
                return;
            frame.swap(pending);
        }
        // OnBulkOut runs after the lock is released, so the device can call its link.
        if (device)
            device->OnBulkOut(pipeId, std::move(frame));
    });
}

TransferResult CSimTransfer::GetResult()
{
    // Asked as a rule once the completion has been signalled: the result is there, and the bus
    // thread, which may still hold the lock after completing it, need not be waited for.
    if (!m_state->inFlight)
        return m_state->result;
    // Not yet complete: waits under the lock on the bus's changed condition until the bus clears
    // inFlight.
    std::unique_lock guard(m_bus->lock);
    m_bus->changed.wait(guard, [this] { return !m_state->inFlight; });
    return m_state->result;
}

}  // namespace Mirlo::USB::Platform::SimDetail

namespace Mirlo::USB::Platform::SimDetail {

// Does not block: returns no value while in flight, otherwise the last result, which is the empty
// result set at start for a start that has not completed yet.
std::optional<TransferResult> CSimTransfer::Poll()
{
    const std::lock_guard guard(m_bus->lock);
    if (m_state->inFlight)
        return std::nullopt;
    return m_state->result;
}

}  // namespace Mirlo::USB::Platform::SimDetail
