/*
 * Implements the handle of a device of the older drivers on the simulated bus: requests, requests
 * that carry an event, file transfers and cancelling them. The constructor builds a Session that
 * every file transfer made by CreateTransfer shares, so when the destructor marks it released,
 * later starts of those transfers fail with kBadHandle. Requests take the bus lock only to check
 * the session and take an injected fault, then run the device's OnIoControl on the bus thread
 * without the lock. File transfers are CSimTransfer objects whose completions go to the completion
 * queue given to AttachTo, when one is set.
 */
#include "sim/bus/SimDriverHandle.h"

#include "sim/bus/SimDevice.h"
#include "sim/bus/SimErrors.h"
#include "sim/bus/SimInterfaceHandle.h"
#include "sim/bus/SimTransfer.h"
#include "usb/platform/EventObject.h"

#include <algorithm>
#include <cstring>

namespace Mirlo::USB::Platform::SimDetail {

namespace {

// The data channel of a device of the older drivers is its first bulk pipe of each direction.
uint8_t FirstBulkPipe(const Attachment& attachment, bool in)
{
    // Pipes are searched in the order listed; an interface without a bulk pipe of that direction
    // yields pipe id 0.
    const auto found = std::ranges::find_if(attachment.pipes, [in](const PipeInfo& pipe) {
        return pipe.type == PipeType::Bulk && pipe.IsIn() == in;
    });
    return found != attachment.pipes.end() ? found->id : 0;
}

// A file transfer is a bulk transfer on the data channel whose completion goes to the queue the
// device is attached to, when it is attached.
class CSimFileTransfer final : public IFileTransfer {
public:
    // The pipe ids are fixed at construction from the session's attachment. The completion lambda
    // reads session->queue only when a transfer completes, so a queue attached after this transfer
    // was made still gets it, and with no queue the completion is dropped.
    CSimFileTransfer(const std::shared_ptr<CBusState>& bus, const std::shared_ptr<Session>& session)
        : m_inPipe(FirstBulkPipe(*session->attachment, true))
        , m_outPipe(FirstBulkPipe(*session->attachment, false))
        , m_transfer(bus, session, [this, session](const TransferResult& result) {
            // Each entry carries the key given to AttachTo, this transfer as its record (the same
            // address Record returns) and the result.
            if (session->queue != nullptr)
                session->queue->Push({session->key, this, result});
        })
    {
    }

    int32_t Read(std::span<uint8_t> buffer) override { return m_transfer.Read(m_inPipe, buffer); }
    int32_t Write(std::span<const uint8_t> data) override
    {
        return m_transfer.Write(m_outPipe, data);
    }
    std::optional<TransferResult> Poll() override { return m_transfer.Poll(); }
    const void* Record() const override { return this; }

private:
    const uint8_t m_inPipe;
    const uint8_t m_outPipe;
    CSimTransfer m_transfer;  // last: its completions reach the members above
};

}  // namespace

// The session starts unreleased and without a queue; the transfers hold it too, so it outlives
// this handle while they exist.
CSimDriverHandle::CSimDriverHandle(std::shared_ptr<CBusState> bus, std::shared_ptr<Port> port,
                                   std::shared_ptr<Attachment> attachment)
    : m_bus(std::move(bus))
    , m_session(std::make_shared<Session>(Session{std::move(port), std::move(attachment)}))
{
}

// Under the bus lock: cancels the attachment's transfers in flight, removes the events this handle
// registered so SignalEvent no longer reaches them, clears the attachment's open flag and marks
// the session released.
CSimDriverHandle::~CSimDriverHandle()
{
    const std::lock_guard guard(m_bus->lock);
    Attachment& attachment = *m_session->attachment;
    m_bus->CancelLocked(attachment);
    for (const uint64_t token : m_tokens)
        attachment.driverEvents.erase(token);
    attachment.open = false;
    // The queue stays: a transfer that ignored the cancel still completes there, as on a system's
    // completion port.
    m_session->released = true;
}

// Errors come in this order: session error, injected IoControl fault, kDeviceGone when the port
// has no device or the bus has stopped, kStalled when the device refuses, kInvalidArgument when
// the answer does not fit. E.g. a 4-byte answer into an 8-byte buffer gives {4, 0}; into a 2-byte
// buffer it gives {0, EINVAL} and copies nothing.
TransferResult CSimDriverHandle::IoControl(uint32_t code, std::span<const uint8_t> in,
                                           std::span<uint8_t> out)
{
    std::shared_ptr<ISimDevice> device;
    {
        // The lock is held only to check the session and take the device pointer; OnIoControl runs
        // without it, since the device may call its link, whose methods take the same lock.
        const std::lock_guard guard(m_bus->lock);
        if (const int32_t error = SessionErrorLocked(*m_session))
            return {0, error};
        if (const int32_t error = CBusState::TakeFaultLocked(*m_session->port, SimFault::IoControl))
            return {0, error};
        device = m_session->port->device;
    }
    std::optional<std::vector<uint8_t>> answer;
    const std::vector<uint8_t> input(in.begin(), in.end());
    // RunOnBus returning false, when the bus has stopped, counts as the device being gone.
    if (!device || !m_bus->RunOnBus([&] { answer = device->OnIoControl(code, input); }))
        return {0, SimErrors::kDeviceGone};
    if (!answer)
        return {0, SimErrors::kStalled};
    // A buffered answer longer than the caller's buffer fails, as the system's does.
    if (answer->size() > out.size())
        return {0, SimErrors::kInvalidArgument};
    // The copy is skipped for an empty answer, so an empty out buffer is never written to.
    if (!answer->empty())
        std::memcpy(out.data(), answer->data(), answer->size());
    return {static_cast<uint32_t>(answer->size()), 0};
}

// The event's address is the token, and its 8 bytes in the host's byte order are the request's
// whole input; the device reads it from there and later passes it to CSimLink::SignalEvent. The
// event is registered only when the request succeeds, so a refused request leaves nothing to
// signal.
TransferResult CSimDriverHandle::IoControlWithEvent(uint32_t code, CEventObject& event)
{
    const auto token = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&event));
    uint8_t input[sizeof token];
    std::memcpy(input, &token, sizeof token);
    // The out buffer is empty, so only an empty answer succeeds; any bytes in the answer make the
    // request fail with kInvalidArgument.
    const TransferResult result = IoControl(code, input, {});
    if (result.Succeeded()) {
        const std::lock_guard guard(m_bus->lock);
        // Giving the same event twice overwrites the map entry and records the token twice; the
        // destructor's second erase finds nothing.
        m_session->attachment->driverEvents[token] = &event;
        m_tokens.push_back(token);
    }
    return result;
}

// Only a CCompletionQueue is accepted, and only once per handle: a second call, or a queue of
// another type, returns kInvalidArgument.
int32_t CSimDriverHandle::AttachTo(ICompletionQueue& queue, uintptr_t key)
{
    auto* ours = dynamic_cast<CCompletionQueue*>(&queue);
    const std::lock_guard guard(m_bus->lock);
    if (const int32_t error = SessionErrorLocked(*m_session))
        return error;
    if (ours == nullptr || m_session->queue != nullptr)
        return SimErrors::kInvalidArgument;
    m_session->queue = ours;
    m_session->key = key;
    return 0;
}

// There is no session check here: a transfer made on a released or absent session fails when it
// starts, in StartLocked.
std::unique_ptr<IFileTransfer> CSimDriverHandle::CreateTransfer()
{
    return std::make_unique<CSimFileTransfer>(m_bus, m_session);
}

// Cancels all the attachment's transfers in flight, with no pipe given, unlike AbortPipe.
int32_t CSimDriverHandle::CancelIo()
{
    const std::lock_guard guard(m_bus->lock);
    if (const int32_t error = SessionErrorLocked(*m_session))
        return error;
    m_bus->CancelLocked(*m_session->attachment);
    return 0;
}

}  // namespace Mirlo::USB::Platform::SimDetail
