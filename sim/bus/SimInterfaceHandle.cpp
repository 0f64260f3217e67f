/*
 * Implements an opened interface of a simulated device: querying pipes and setting their policies,
 * asynchronous transfers, a blocking write, pipe aborts and control transfers. Each method first
 * checks the shared Session under the bus lock (a released handle gives kBadHandle, a device no
 * longer present gives kDeviceGone), then takes any injected fault for that operation. Pipe
 * policies are stored on the Attachment, where the transfers that start later read them. Control
 * transfers run the device's OnControl on the bus thread outside the lock, and a missing answer
 * becomes a stall.
 */
#include "sim/bus/SimInterfaceHandle.h"

#include "sim/bus/SimDevice.h"
#include "sim/bus/SimTransfer.h"
#include "usb/platform/EventObject.h"

#include "sim/bus/SimErrors.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace Mirlo::USB::Platform::SimDetail {

namespace {

// The standard USB GET_DESCRIPTOR request code.
constexpr uint8_t kGetDescriptor = 6;

}  // namespace

CSimInterfaceHandle::CSimInterfaceHandle(std::shared_ptr<CBusState> bus, std::shared_ptr<Port> port,
                                         std::shared_ptr<Attachment> attachment)
    : m_bus(std::move(bus))
    , m_session(std::make_shared<Session>(Session{std::move(port), std::move(attachment)}))
{
}

// Unlike the driver handle, there are no events to remove; the released flag makes each transfer
// of this session refuse to start.
CSimInterfaceHandle::~CSimInterfaceHandle()
{
    const std::lock_guard guard(m_bus->lock);
    Attachment& attachment = *m_session->attachment;
    m_bus->CancelLocked(attachment);
    attachment.open = false;
    m_session->released = true;
}

// Returns a copy of the attachment's pipe list, which was fixed when the device was plugged.
PipeQuery CSimInterfaceHandle::QueryPipes()
{
    const std::lock_guard guard(m_bus->lock);
    if (const int32_t error = SessionErrorLocked(*m_session))
        return {error, {}};
    if (const int32_t error = CBusState::TakeFaultLocked(*m_session->port, SimFault::QueryPipes))
        return {error, {}};
    return {0, m_session->attachment->pipes};
}

// Only OUT pipes take this policy: an unknown pipe or an IN pipe gives kInvalidArgument.
// Deliveries read the set when they run, so a write already queued sees the change.
int32_t CSimInterfaceHandle::SetShortPacketTerminate(uint8_t pipeId, bool enabled)
{
    return SetPipePolicy([&](Attachment& attachment) {
        const PipeInfo* pipe = attachment.FindPipe(pipeId);
        if (pipe == nullptr || pipe->IsIn())
            return SimErrors::kInvalidArgument;
        if (enabled)
            attachment.terminatedPipes.insert(pipeId);
        else
            attachment.terminatedPipes.erase(pipeId);
        return 0;
    });
}

// A limit of 0 removes the pipe's limit and a negative one is refused. StartLocked reads the
// limit, so it applies only to transfers started afterwards.
int32_t CSimInterfaceHandle::SetTransferTimeLimit(uint8_t pipeId, std::chrono::milliseconds limit)
{
    return SetPipePolicy([&](Attachment& attachment) {
        if (attachment.FindPipe(pipeId) == nullptr || limit.count() < 0)
            return SimErrors::kInvalidArgument;
        if (limit.count() == 0)
            attachment.timeLimits.erase(pipeId);
        else
            attachment.timeLimits[pipeId] = limit;
        return 0;
    });
}

// The session check and the SetPolicy fault both come before change runs, so a failed call changes
// no policy.
int32_t CSimInterfaceHandle::SetPipePolicy(const std::function<int32_t(Attachment&)>& change)
{
    const std::lock_guard guard(m_bus->lock);
    if (const int32_t error = SessionErrorLocked(*m_session))
        return error;
    if (const int32_t error = CBusState::TakeFaultLocked(*m_session->port, SimFault::SetPolicy))
        return error;
    return change(*m_session->attachment);
}

// No checks here; they happen when the transfer starts.
std::unique_ptr<ITransfer> CSimInterfaceHandle::CreateTransfer(CEventObject& completion)
{
    return std::make_unique<CSimTransfer>(m_bus, m_session, completion);
}

// The BlockingWrite fault is checked in its own locked block, because Write takes the lock itself.
// GetResult then waits until the delivery completes the local transfer, so this call blocks while
// the device refuses data on the pipe, until an abort, a time limit or the device's leaving ends
// it.
TransferResult CSimInterfaceHandle::WritePipe(uint8_t pipeId, std::span<const uint8_t> data)
{
    {
        const std::lock_guard guard(m_bus->lock);
        if (const int32_t error = SessionErrorLocked(*m_session))
            return {0, error};
        if (const int32_t error =
                CBusState::TakeFaultLocked(*m_session->port, SimFault::BlockingWrite, pipeId))
            return {0, error};
    }
    CEventObject done(CEventObject::ResetMode::Manual);
    CSimTransfer write(m_bus, m_session, done);
    if (const int32_t error = write.Write(pipeId, data))
        return {0, error};
    return write.GetResult();
}

// Cancels only that pipe's transfers; an unknown pipe gives kInvalidArgument.
int32_t CSimInterfaceHandle::AbortPipe(uint8_t pipeId)
{
    const std::lock_guard guard(m_bus->lock);
    if (const int32_t error = SessionErrorLocked(*m_session))
        return error;
    Attachment& attachment = *m_session->attachment;
    if (attachment.FindPipe(pipeId) == nullptr)
        return SimErrors::kInvalidArgument;
    m_bus->CancelLocked(attachment, pipeId);
    return 0;
}

// Buffers over 65535 bytes are clamped to the 16-bit length field. This is a standard
// device-to-host request: wValue carries the type in its high byte and the index in its low byte,
// wIndex carries the language; e.g. type 3, index 2 gives wValue 0x0302.
TransferResult CSimInterfaceHandle::GetDescriptor(uint8_t type, uint8_t index, uint16_t language,
                                                  std::span<uint8_t> buffer)
{
    const auto length = static_cast<uint16_t>(
        std::min<std::size_t>(buffer.size(), std::numeric_limits<uint16_t>::max()));
    const SetupPacket setup{0x80, kGetDescriptor, static_cast<uint16_t>(type << 8 | index),
                            language, length};
    return ControlTransfer(setup, buffer);
}

// The data stage is the first setup.length bytes, and a shorter buffer is refused before anything
// else; bit 7 of the request type selects IN.
TransferResult CSimInterfaceHandle::ControlTransfer(const SetupPacket& setup,
                                                    std::span<uint8_t> data)
{
    if (data.size() < setup.length)
        return {0, SimErrors::kInvalidArgument};
    const std::span<uint8_t> stage = data.first(setup.length);
    const bool in = (setup.requestType & 0x80) != 0;

    std::shared_ptr<ISimDevice> device;
    {
        const std::lock_guard guard(m_bus->lock);
        if (const int32_t error = SessionErrorLocked(*m_session))
            return {0, error};
        if (const int32_t error =
                CBusState::TakeFaultLocked(*m_session->port, SimFault::ControlTransfer))
            return {0, error};
        device = m_session->port->device;
    }
    if (!device)
        return {0, SimErrors::kDeviceGone};

    std::optional<std::vector<uint8_t>> answer;
    // reached stays false both when the bus has stopped and when the device left before the bus's
    // turn; either way OnControl was not called and kDeviceGone is returned.
    bool reached = false;
    m_bus->RunOnBus([&] {
        {
            // Presence is checked again on the bus thread, since the device may have detached
            // after the first check; the lock is dropped before OnControl so the device can call
            // its link.
            const std::lock_guard guard(m_bus->lock);
            if (!m_session->attachment->present)
                return;
        }
        reached = true;
        // An IN request gives the device no data; an OUT request gives it the data stage.
        answer = device->OnControl(setup, in ? std::span<const uint8_t>() : stage);
    });
    if (!reached)
        return {0, SimErrors::kDeviceGone};
    if (!answer)
        return {0, SimErrors::kStalled};
    // An accepted OUT request reports the whole data stage as moved, whatever the device answered.
    if (!in)
        return {static_cast<uint32_t>(stage.size()), 0};
    // The answer is cut to the data stage: e.g. an 18-byte answer to a setup length of 8 copies 8
    // bytes and returns {8, 0}, while a 4-byte answer returns {4, 0}.
    const std::size_t count = std::min(answer->size(), stage.size());
    if (count > 0)
        std::memcpy(stage.data(), answer->data(), count);
    return {static_cast<uint32_t>(count), 0};
}

}  // namespace Mirlo::USB::Platform::SimDetail
