/*
 * Implements the simulated USB services over one shared CBusState: every call takes the bus's
 * lock, finds its port by number or by path, and spends injected faults before acting. Plugging
 * builds the port outside the lock, because the device is asked for its pipes, then numbers it
 * under the lock and calls OnPlugged outside it. Opening marks the current attachment open and
 * returns a handle bound to that attachment, so a later detach leaves the handle on a gone
 * attachment. Device release and re-attachment after a reboot run as tasks on the bus thread.
 */
#include "sim/bus/SimBus.h"

#include "sim/bus/SimBusState.h"
#include "sim/bus/SimDevice.h"
#include "sim/bus/SimDriverHandle.h"
#include "sim/bus/SimInterfaceHandle.h"
#include "sim/bus/SimLink.h"
#include "usb/platform/QueuedMessageWindow.h"

#include "sim/bus/SimErrors.h"
#include <algorithm>
#include <cctype>

namespace Mirlo::USB::Platform {

using SimDetail::CBusState;
using namespace std::chrono_literals;

namespace {

// Class GUIDs compare without regard to case, as the system compares them.
std::string ClassKey(std::string_view interfaceClass)
{
    std::string key(interfaceClass);
    // toupper is given unsigned char values, so bytes above 127 do not reach it as negative
    // numbers; "abc" and "ABC" give the same key.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

SimDetail::Port* FindLocked(CBusState& bus, uint32_t port)
{
    // The pointer comes from the map's shared_ptr and stays valid only while the lock is held and
    // the port is still in the map.
    const auto found = bus.ports.find(port);
    return found != bus.ports.end() ? found->second.get() : nullptr;
}

// The port whose device is on the bus under that path; null when none is.
std::shared_ptr<SimDetail::Port> FindAttachedLocked(CBusState& bus, const std::string& path)
{
    // A port that is off the bus during a reboot keeps its path but has no attachment, so it is
    // not found here.
    const auto found = std::ranges::find_if(bus.ports, [&](const auto& numbered) {
        return numbered.second->path == path && numbered.second->attachment;
    });
    return found != bus.ports.end() ? found->second : nullptr;
}

// A port for the device, not on the bus yet. The device is asked without the bus's lock.
std::shared_ptr<SimDetail::Port> NewPort(const std::shared_ptr<ISimDevice>& device,
                                         std::string_view interfaceClass)
{
    auto port = std::make_shared<SimDetail::Port>();
    port->interfaceClass = ClassKey(interfaceClass);
    // Called without the bus's lock, so the device may call back into the bus.
    port->pipes = device->GetPipes();
    port->device = device;
    return port;
}

// The path depends on the port's number alone, as a real system's path depends on the socket.
void PutOnPortLocked(CBusState& bus, uint32_t number, const std::shared_ptr<SimDetail::Port>& port)
{
    port->number = number;
    // Port 3 with class "hid" gets "sim/port3/HID", because the class key is upper-cased.
    port->path = "sim/port" + std::to_string(number) + "/" + port->interfaceClass;
    // emplace never replaces an existing port, so callers first check that the number is free.
    bus.ports.emplace(number, port);
}

// Registers with the bus so that broadcasts reach it, and spends the bus's post failures before
// queueing.
class CSimMessageWindow final : public CQueuedMessageWindow {
public:
    CSimMessageWindow(std::shared_ptr<CBusState> bus, IMessageSink& sink)
        : CQueuedMessageWindow(sink)
        , m_bus(std::move(bus))
    {
        // While it is listed here, BroadcastLocked delivers to it; the destructor removes it under
        // the same lock.
        const std::lock_guard guard(m_bus->lock);
        m_bus->windows.push_back(this);
    }

    ~CSimMessageWindow() override
    {
        const std::lock_guard guard(m_bus->lock);
        std::erase(m_bus->windows, this);
    }

    int32_t Post(uint32_t message, uintptr_t param) override
    {
        {
            const std::lock_guard guard(m_bus->lock);
            // FailPosts stores its failures with an empty class, which matches the empty default
            // class that is used here.
            if (const int32_t error = CBusState::TakeFailureLocked(m_bus->postFailures))
                return error;
        }
        // Queued after the lock is released.
        return CQueuedMessageWindow::Post(message, param);
    }

private:
    std::shared_ptr<CBusState> m_bus;
};

}  // namespace

// Creating the CBusState starts the bus thread.
CSimBus::CSimBus() : m_bus(std::make_shared<CBusState>()) {}

CSimBus::~CSimBus()
{
    // Joins the bus thread and strips the ports; windows and handles may still hold m_bus
    // afterwards.
    m_bus->Stop();
}

InterfaceList CSimBus::EnumerateInterfaces(std::string_view interfaceClass)
{
    // The key is computed before the lock is taken.
    const std::string key = ClassKey(interfaceClass);
    const std::lock_guard guard(m_bus->lock);
    InterfaceList list;
    // A class-wide failure returns before any port is looked at, spending one of its times.
    if (const int32_t error = CBusState::TakeFailureLocked(m_bus->enumerationFailures, key)) {
        list.classError = error;
        return list;
    }
    // The map is ordered by port number, so paths come out in port order. Ports that are off the
    // bus or of another class spend none of their faults.
    for (const auto& [number, port] : m_bus->ports) {
        if (!port->attachment || port->interfaceClass != key)
            continue;
        // A per-port Enumerate fault drops only that port and records its error.
        if (const int32_t error = CBusState::TakeFaultLocked(*port, SimFault::Enumerate))
            list.skippedErrors.push_back(error);
        else
            list.paths.push_back(port->path);
    }
    return list;
}

OpenResult CSimBus::OpenInterface(const std::string& path)
{
    const std::lock_guard guard(m_bus->lock);
    const std::shared_ptr<SimDetail::Port> port = FindAttachedLocked(*m_bus, path);
    if (!port)
        return {OpenStatus::Failed, SimErrors::kNoSuchDevice};
    // The checks go Open, then OpenDenied, then busy, and each fault is spent only when its check
    // is reached: with both faults injected, the first open fails with the Open error and leaves
    // the OpenDenied count untouched.
    if (const int32_t error = CBusState::TakeFaultLocked(*port, SimFault::Open))
        return {OpenStatus::Failed, error};
    if (const int32_t error = CBusState::TakeFaultLocked(*port, SimFault::OpenDenied))
        return {OpenStatus::PermissionDenied, error, SimErrors::kPermissionExplanation};
    // Only one handle per attachment; after a reboot the new attachment starts with open false.
    if (port->heldElsewhere || port->attachment->open)
        return {OpenStatus::Busy, SimErrors::kBusy};
    port->attachment->open = true;
    return {OpenStatus::Opened,
            0,
            {},
            std::make_unique<SimDetail::CSimInterfaceHandle>(m_bus, port, port->attachment)};
}

// The access asked for is not read, and no OpenDenied fault is checked here.
DriverOpenResult CSimBus::OpenDriverDevice(const std::string& path, DriverAccess)
{
    // Asked for reading alone or for both, the device is the caller's alone: nobody else opens it.
    const std::lock_guard guard(m_bus->lock);
    const std::shared_ptr<SimDetail::Port> port = FindAttachedLocked(*m_bus, path);
    if (!port)
        return {DriverOpenStatus::Failed, SimErrors::kNoSuchDevice, nullptr};
    if (const int32_t error = CBusState::TakeFaultLocked(*port, SimFault::Open))
        return {DriverOpenStatus::Failed, error, nullptr};
    if (port->heldElsewhere || port->attachment->open)
        return {DriverOpenStatus::Busy, SimErrors::kBusy, nullptr};
    port->attachment->open = true;
    return {DriverOpenStatus::Opened, 0,
            std::make_unique<SimDetail::CSimDriverHandle>(m_bus, port, port->attachment)};
}

std::unique_ptr<IMessageWindow> CSimBus::CreateMessageWindow(IMessageSink& sink)
{
    return std::make_unique<CSimMessageWindow>(m_bus, sink);
}

uint32_t CSimBus::Plug(std::shared_ptr<ISimDevice> device, std::string_view interfaceClass)
{
    const std::shared_ptr<SimDetail::Port> port = NewPort(device, interfaceClass);
    {
        const std::lock_guard guard(m_bus->lock);
        // With ports 1, 2 and 4 taken, the device goes on port 3.
        uint32_t number = 1;
        while (m_bus->ports.contains(number))
            ++number;
        PutOnPortLocked(*m_bus, number, port);
    }
    // The port sits in the map without an attachment until it attaches, so it is not listed or
    // opened before then.
    device->OnPlugged(std::make_shared<CSimLink>(m_bus, port));
    return port->number;
}

bool CSimBus::PlugInto(uint32_t number, std::shared_ptr<ISimDevice> device,
                       std::string_view interfaceClass)
{
    const std::shared_ptr<SimDetail::Port> port = NewPort(device, interfaceClass);
    {
        const std::lock_guard guard(m_bus->lock);
        // On refusal the device has already been asked for its pipes but hears no OnPlugged.
        if (m_bus->ports.contains(number))
            return false;
        PutOnPortLocked(*m_bus, number, port);
    }
    device->OnPlugged(std::make_shared<CSimLink>(m_bus, port));
    return true;
}

void CSimBus::Unplug(uint32_t port)
{
    const std::lock_guard guard(m_bus->lock);
    SimDetail::Port* plugged = FindLocked(*m_bus, port);
    if (plugged == nullptr)
        return;
    // Fails its transfers in flight with kDeviceGone and broadcasts a device change.
    m_bus->DetachLocked(*plugged);
    // A reboot task still waiting will then find the port unplugged and not attach it.
    plugged->plugged = false;
    // The device goes with this task, so that the bus never lets go of it under its lock.
    m_bus->PostLocked(0ms, [device = std::move(plugged->device)] { device->OnUnplugged(); });
    // The raw pointer is not used after this erase, which drops the map's reference.
    m_bus->ports.erase(port);
}

// The port stays in the map, so its number and path are kept while it is off the bus.
void CSimBus::Reboot(uint32_t port, std::chrono::milliseconds offBus)
{
    const std::lock_guard guard(m_bus->lock);
    SimDetail::Port* plugged = FindLocked(*m_bus, port);
    if (plugged == nullptr)
        return;
    m_bus->DetachLocked(*plugged);
    // The task holds the port itself, not its number, and takes the lock, because tasks run
    // without it. If the port is unplugged first, AttachLocked does nothing; if the bus stops
    // first, the task is dropped unrun.
    m_bus->PostLocked(offBus, [bus = m_bus.get(), back = m_bus->ports.at(port)] {
        const std::lock_guard attach(bus->lock);
        bus->AttachLocked(*back);
    });
}

void CSimBus::Suspend()
{
    const std::lock_guard guard(m_bus->lock);
    // Delivered to every registered window under the lock.
    m_bus->BroadcastLocked(Broadcast::Suspend);
}

void CSimBus::Resume()
{
    const std::lock_guard guard(m_bus->lock);
    m_bus->BroadcastLocked(Broadcast::Resume);
}

void CSimBus::SetHeldByAnotherApplication(uint32_t port, bool held)
{
    const std::lock_guard guard(m_bus->lock);
    // An unknown port is ignored.
    if (SimDetail::Port* plugged = FindLocked(*m_bus, port))
        plugged->heldElsewhere = held;
}

void CSimBus::InjectFault(uint32_t port, SimFault where, int32_t systemError, uint32_t times,
                          uint8_t pipeId)
{
    const std::lock_guard guard(m_bus->lock);
    // Faults are spent in the order they were added, the first with times left going first.
    if (SimDetail::Port* plugged = FindLocked(*m_bus, port))
        plugged->faults.push_back({where, pipeId, systemError, times});
}

void CSimBus::EndIgnoredCancels(uint32_t port)
{
    const std::lock_guard guard(m_bus->lock);
    SimDetail::Port* plugged = FindLocked(*m_bus, port);
    if (plugged == nullptr || !plugged->attachment)
        return;
    SimDetail::Attachment& attachment = *plugged->attachment;
    // Iterates over a copy, because CompleteLocked removes each record from inFlight.
    for (const std::shared_ptr<SimDetail::Transfer>& transfer : std::vector(attachment.inFlight)) {
        // Each such transfer completes with zero bytes and its stored error.
        if (transfer->ignoredCancelError != 0)
            m_bus->CompleteLocked(attachment, *transfer, {0, transfer->ignoredCancelError});
    }
}

void CSimBus::FailEnumeration(std::string_view interfaceClass, int32_t systemError, uint32_t times)
{
    const std::lock_guard guard(m_bus->lock);
    // Upper-cased so that it compares equal to the key EnumerateInterfaces computes.
    m_bus->enumerationFailures.push_back({ClassKey(interfaceClass), systemError, times});
}

void CSimBus::FailPosts(int32_t systemError, uint32_t times)
{
    const std::lock_guard guard(m_bus->lock);
    m_bus->postFailures.push_back({{}, systemError, times});
}

std::string CSimBus::GetPath(uint32_t port) const
{
    const std::lock_guard guard(m_bus->lock);
    const SimDetail::Port* plugged = FindLocked(*m_bus, port);
    // A port that is off the bus during a reboot still returns its path.
    return plugged != nullptr ? plugged->path : std::string();
}

void CSimBus::Invoke(const std::function<void()>& fn)
{
    // RunOnBus's result is dropped: once the bus has stopped, fn does not run and the caller is
    // not told.
    m_bus->RunOnBus(fn);
}

}  // namespace Mirlo::USB::Platform
