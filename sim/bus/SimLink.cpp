/*
 * Implements the device's side of the cable. Each call takes the bus lock and acts on the port or
 * on its current attachment, so calls from any thread are serialized with the host's handles.
 * Calls that need the attachment do nothing while the port has none.
 */
#include "sim/bus/SimLink.h"

#include "sim/bus/SimBusState.h"
#include "usb/platform/EventObject.h"

namespace Mirlo::USB::Platform {

CSimLink::CSimLink(std::shared_ptr<SimDetail::CBusState> bus, std::shared_ptr<SimDetail::Port> port)
    : m_bus(std::move(bus))
    , m_port(std::move(port))
{
}

uint32_t CSimLink::GetPortNumber() const
{
    return m_port->number;
}

void CSimLink::Attach()
{
    const std::lock_guard guard(m_bus->lock);
    m_bus->AttachLocked(*m_port);
}

void CSimLink::Detach()
{
    const std::lock_guard guard(m_bus->lock);
    m_bus->DetachLocked(*m_port);
}

void CSimLink::SendIn(uint8_t pipeId, std::span<const uint8_t> data)
{
    const std::lock_guard guard(m_bus->lock);
    SimDetail::Attachment* attachment = m_port->attachment.get();
    if (attachment == nullptr)
        return;
    // Each call adds one chunk to the pipe's arrival queue, then asks the bus to serve any read
    // waiting on that pipe.
    attachment->arrived[pipeId].chunks.emplace_back(data.begin(), data.end());
    m_bus->ServeInLocked(*attachment, pipeId);
}

void CSimLink::StopTakingData(uint8_t pipeId)
{
    const std::lock_guard guard(m_bus->lock);
    // Recorded on the attachment; deliveries in SimTransfer check it and leave the write in
    // flight.
    if (SimDetail::Attachment* attachment = m_port->attachment.get())
        attachment->refusingPipes.insert(pipeId);
}

void CSimLink::SetHeldByAnotherApplication(bool held)
{
    const std::lock_guard guard(m_bus->lock);
    // Stored on the port rather than on an attachment.
    m_port->heldElsewhere = held;
}

void CSimLink::SignalEvent(uint64_t token)
{
    const std::lock_guard guard(m_bus->lock);
    SimDetail::Attachment* attachment = m_port->attachment.get();
    if (attachment == nullptr)
        return;
    // An unknown token, such as one from a request that was refused or from a handle already
    // destroyed, is ignored.
    if (const auto found = attachment->driverEvents.find(token);
        found != attachment->driverEvents.end())
        found->second->Set();
}

void CSimLink::Schedule(std::chrono::milliseconds delay, std::function<void()> task)
{
    const std::lock_guard guard(m_bus->lock);
    m_bus->PostLocked(delay, std::move(task));
}

void CSimLink::Invoke(const std::function<void()>& fn)
{
    // When the bus has stopped, fn runs on the caller's thread instead, so the device's work still
    // happens.
    if (!m_bus->RunOnBus(fn))
        fn();
}

}  // namespace Mirlo::USB::Platform
