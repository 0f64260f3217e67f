#include "usb/USBMan.h"

#include "usb/DeviceQuery.h"
#include "usb/USBCallbacks.h"
#include "usb/USBDeviceClasses.h"
#include "usb/USBException.h"
#include "usb/platform/USBServices.h"

#include <algorithm>
#include <cstdlib>

namespace Mirlo::USB {

namespace {

constexpr int kScanTimerId = 0;
constexpr int kResumeTimerId = 1;

[[noreturn]] void Throw(USBResultCode code, int32_t systemError = 0,
                        std::string_view explanation = {})
{
    throw XUSBException({code, systemError, explanation});
}

}  // namespace

CUSBMan::CUSBMan(IFactoryCallback& factoryCallback, uint8_t slotCount,
                 Platform::IUSBServices& services, ScanTiming timing, TransferLimits limits)
    : m_factoryCallback(factoryCallback)
    , m_services(services)
    , m_timing(timing)
    , m_limits(limits)
    , m_scanTimer(this, kScanTimerId)
    , m_resumeTimer(this, kResumeTimerId)
{
    for (uint8_t index = 0; index < slotCount; ++index)
        m_slots.emplace_back(index);
    m_window = m_services.CreateMessageWindow(*this);

    // Without it no device of the older drivers could complete a transfer: the process ends, as
    // the product has always done, before any worker runs.
    Platform::CompletionQueueResult queue = m_services.CreateCompletionQueue();
    if (!queue.queue)
        std::exit(-1);
    m_completions = std::move(queue.queue);
    // The driver path's workers serve every slot for the manager's whole life.
    for (uint8_t index = 0; index < slotCount; ++index)
        m_slotEvents.emplace_back(Platform::CEventObject::ResetMode::Auto);
    m_eventListener = std::thread([this] { EventListenerThread(); });
    m_completionThread = std::thread([this] { IOCompletionThread(); });
    Bind(wxEVT_TIMER, &CUSBMan::OnScanTimer, this, kScanTimerId);
    Bind(wxEVT_TIMER, &CUSBMan::OnResumeTimer, this, kResumeTimerId);
}

CUSBMan::~CUSBMan()
{
    m_scanTimer.Stop();
    m_resumeTimer.Stop();
    // A device left open would keep its worker running on a slot about to be freed, and posting to
    // a window about to go.
    for (USBDeviceSlot& slot : m_slots) {
        try {
            ClosePort(slot.index);
        } catch (const XUSBException&) {
            // The device is closed all the same.
        }
    }
    m_stopEvent.Set();
    m_eventListener.join();
    // Queued after every completion of the closed devices, so the thread ends between two
    // dispatches. If it cannot be queued the thread would never end: the process cannot go on.
    if (m_completions->Wake() != 0)
        std::exit(-1);
    m_completionThread.join();
    m_window.reset();
}

// --- slots ---

const USBDeviceSlot* CUSBMan::FindSlot(uint8_t slot) const
{
    return slot < m_slots.size() ? &m_slots[slot] : nullptr;
}

USBDeviceSlot* CUSBMan::FindSlot(uint8_t slot)
{
    return slot < m_slots.size() ? &m_slots[slot] : nullptr;
}

USBDeviceSlot& CUSBMan::OpenSlot(uint8_t slot, USBResultCode failure)
{
    USBDeviceSlot* found = FindSlot(slot);
    if (found == nullptr || !IsSlotOpen(*found))
        Throw(failure);
    return *found;
}

bool CUSBMan::IsSlotOpen(const USBDeviceSlot& slot)
{
    return slot.opened && (slot.winusb != nullptr || slot.driver != nullptr);
}

CUSBDeviceInfo* CUSBMan::GetDeviceInfo(uint8_t slot) const
{
    const USBDeviceSlot* found = FindSlot(slot);
    return found != nullptr ? found->deviceInfo.get() : nullptr;
}

bool CUSBMan::IsSlotUsed(uint8_t slot) const
{
    const USBDeviceSlot* found = FindSlot(slot);
    return found != nullptr && !found->devicePath.empty();
}

bool CUSBMan::IsOpen(uint8_t slot) const
{
    const USBDeviceSlot* found = FindSlot(slot);
    return found != nullptr && IsSlotOpen(*found);
}

void CUSBMan::SetDeviceBusy(uint8_t slot, bool busy)
{
    if (CUSBDeviceInfo* info = GetDeviceInfo(slot))
        info->busy = busy;
}

USBDeviceSlot* CUSBMan::LowestFreeSlot()
{
    const auto free = std::ranges::find_if(
        m_slots, [](const USBDeviceSlot& slot) { return slot.devicePath.empty(); });
    return free != m_slots.end() ? &*free : nullptr;
}

USBDeviceSlot* CUSBMan::SlotOfPath(const std::string& path)
{
    if (path.empty())
        return nullptr;
    const auto found = std::ranges::find(m_slots, path, &USBDeviceSlot::devicePath);
    return found != m_slots.end() ? &*found : nullptr;
}

// --- discovery ---

void CUSBMan::ScheduleScan()
{
    m_scanTimer.StartOnce(static_cast<int>(m_timing.settle.count()));
}

void CUSBMan::RescanDevices()
{
    const std::vector<USBDeviceEntry> present = BuildDeviceList(m_services, m_factoryCallback);
    const auto isPresent = [&present](const std::string& path) {
        return std::ranges::find(present, path, &USBDeviceEntry::devicePath) != present.end();
    };

    std::vector<USBDeviceEntry> added;
    std::ranges::copy_if(present, std::back_inserter(added), [this](const USBDeviceEntry& entry) {
        return !m_deviceList.Contains(entry.devicePath);
    });
    std::vector<USBDeviceEntry> removed;
    for (uint16_t index = 0; index < m_deviceList.Count(); ++index) {
        if (!isPresent(m_deviceList.GetPath(index)))
            removed.push_back({m_deviceList.GetPath(index), m_deviceList.GetGuid(index)});
    }

    RemoveDevices(removed);
    AddDevices(added);
}

void CUSBMan::AddDevices(const std::vector<USBDeviceEntry>& entries)
{
    for (const USBDeviceEntry& entry : entries) {
        m_deviceList.Add(entry.devicePath);
        m_deviceList.SetGuid(static_cast<uint16_t>(m_deviceList.Count() - 1), entry.interfaceGuid);

        // With every slot taken the interface stays known, unserved, until it leaves and returns.
        USBDeviceSlot* slot = LowestFreeSlot();
        if (slot == nullptr)
            continue;
        slot->deviceInfo = std::make_unique<CUSBDeviceInfo>(slot->index);
        slot->devicePath = entry.devicePath;

        const QueryResult query = QueryDeviceCapabilities(m_services, entry.devicePath,
                                                          entry.interfaceGuid, *slot->deviceInfo);
        switch (query.outcome) {
        case QueryOutcome::Complete:
            slot->usesDriverEvents = slot->deviceInfo->usesDriverEvents;
            m_factoryCallback.OnDeviceArrived(slot->index);
            break;
        case QueryOutcome::Incomplete:
            // A device that has just woken up may not answer yet: forget it, so that the next
            // periodic scan asks again.
            if (m_scanMode == ScanMode::AfterResume) {
                slot->deviceInfo.reset();
                slot->devicePath.clear();
                m_deviceList.Remove(entry.devicePath);
            }
            break;
        case QueryOutcome::HeldElsewhere:
            m_factoryCallback.OnDeviceError(slot->index,
                                            {USBResultCode::AlreadyOpened, query.systemError});
            break;
        case QueryOutcome::PermissionDenied:
            // A device this user may not open is ours all the same, and the user can mend that:
            // say so instead of waiting silently for an instrument that never comes.
            m_factoryCallback.OnDeviceError(
                slot->index, {USBResultCode::OpenFailed, query.systemError, query.explanation});
            break;
        case QueryOutcome::NotSupported: break;
        }
    }
}

void CUSBMan::RemoveDevices(const std::vector<USBDeviceEntry>& entries)
{
    for (const USBDeviceEntry& entry : entries) {
        // Forgotten also when it never had a slot (all were taken): its path comes back with it
        // when it is plugged into the same socket again, and it must be served then.
        m_deviceList.Remove(entry.devicePath);
        USBDeviceSlot* slot = SlotOfPath(entry.devicePath);
        if (slot == nullptr)
            continue;
        if (IsSlotOpen(*slot) && slot->streamCallback != nullptr)
            slot->streamCallback->OnStreamClosed();
        try {
            ClosePort(slot->index);
        } catch (const XUSBException&) {
            // The device is gone either way; its slot is freed below.
        }
        slot->Reset();
        m_factoryCallback.OnDeviceRemoved(slot->index);
    }
}

void CUSBMan::EnterResumeMode(bool resumed)
{
    if (resumed) {
        m_scanMode = ScanMode::AfterResume;
        m_resumeTimer.StartOnce(static_cast<int>(m_timing.resumeLength.count()));
        m_scanTimer.Start(static_cast<int>(m_timing.resumeInterval.count()), wxTIMER_CONTINUOUS);
    } else {
        m_scanMode = ScanMode::Normal;
        ScheduleScan();
    }
}

void CUSBMan::OnScanTimer(wxTimerEvent&)
{
    RescanDevices();
}

void CUSBMan::OnResumeTimer(wxTimerEvent&)
{
    EnterResumeMode(false);
}

// --- the message window ---

void CUSBMan::OnDeviceChange()
{
    ScheduleScan();
}

void CUSBMan::OnSuspend()
{
    // Every present device is closed and its removal reported before the machine sleeps; after
    // the resume the scans find them all anew.
    m_scanTimer.Stop();
    const std::vector<USBDeviceEntry> present = BuildDeviceList(m_services, m_factoryCallback);
    if (!present.empty())
        RemoveDevices(present);
}

void CUSBMan::OnResume()
{
    EnterResumeMode(true);
}

void CUSBMan::OnPostedMessage(uint32_t message, uintptr_t param)
{
    if (message != kRearmReadMessage || param >= m_slots.size())
        return;
    USBDeviceSlot& slot = m_slots[param];
    if (slot.closing || !IsSlotOpen(slot))
        return;
    // Nothing may leave a window's message handler. A read that cannot start is taken as a read
    // that failed: the device has gone, as a rule (it may have left right after its last answer),
    // and the next scan says so.
    try {
        ReadAsync(slot.index);
    } catch (const XUSBException&) {
    }
}

// --- opening and closing ---

void CUSBMan::OpenPort(uint8_t slotIndex, IStreamCallback& callback, bool startReading)
{
    USBDeviceSlot* slot = FindSlot(slotIndex);
    // An open slot keeps its stream: a second one would silence the first.
    if (slot == nullptr || IsSlotOpen(*slot))
        Throw(USBResultCode::OpenFailed);
    slot->streamCallback = &callback;

    const bool known = m_deviceList.Contains(slot->devicePath);
    const USBDeviceClass* deviceClass =
        known ? FindDeviceClass(m_deviceList.GetGuid(m_deviceList.IndexOf(slot->devicePath)))
              : nullptr;
    if (deviceClass == nullptr)
        Throw(USBResultCode::DeviceNotSupported);
    if (deviceClass->ioPath == IOPath::Driver) {
        OpenDriver(*slot, startReading);
        return;
    }

    Platform::OpenResult opened = m_services.OpenInterface(slot->devicePath);
    switch (opened.status) {
    case Platform::OpenStatus::Busy: RefuseBusy(slotIndex, opened.systemError);
    case Platform::OpenStatus::PermissionDenied:
        Throw(USBResultCode::OpenFailed, opened.systemError, opened.explanation);
    case Platform::OpenStatus::Failed: Throw(USBResultCode::OpenFailed, opened.systemError);
    case Platform::OpenStatus::Opened: break;
    }

    OpenWinUSB(*slot, std::move(opened.handle));

    slot->opened = true;
    slot->closing = false;
    slot->writePending = false;
    slot->readPending = false;
    slot->refusesData = false;
    if (startReading) {
        // A device that cannot read is of no use open: close it before the failure goes on.
        try {
            ReadAsync(slotIndex);
        } catch (const XUSBException&) {
            ClosePort(slotIndex);
            throw;
        }
    }
}

void CUSBMan::RefuseBusy(uint8_t slot, int32_t systemError)
{
    SetDeviceBusy(slot, true);
    m_factoryCallback.OnDeviceError(slot, {USBResultCode::AlreadyOpened, systemError});
    Throw(USBResultCode::AlreadyOpened);
}

void CUSBMan::OpenWinUSB(USBDeviceSlot& slot, std::unique_ptr<Platform::IInterfaceHandle> handle)
{
    auto device = std::make_unique<WinUSBInterface>();
    device->handle = std::move(handle);

    const Platform::PipeQuery query = device->handle->QueryPipes();
    if (query.systemError != 0 || query.pipes.empty())
        Throw(USBResultCode::OpenFailed, query.systemError);
    bool interrupt = false;
    bool bulkIn = false;
    bool bulkOut = false;
    for (const Platform::PipeInfo& pipe : query.pipes) {
        if (pipe.type == Platform::PipeType::Interrupt) {
            device->interruptPipe = pipe.id;
            interrupt = true;
        } else if (pipe.type == Platform::PipeType::Bulk && pipe.IsIn()) {
            device->bulkInPipe = pipe.id;
            bulkIn = true;
        } else if (pipe.type == Platform::PipeType::Bulk) {
            device->bulkOutPipe = pipe.id;
            bulkOut = true;
        }
    }
    if (!interrupt || !bulkIn || !bulkOut)
        Throw(USBResultCode::OpenFailed);

    // Every frame must reach the device as one delimited transfer, also when its length is a
    // multiple of the packet size; and a device that stops taking data must not hold a write, nor
    // whoever waits for it, for ever. Set before the worker starts, so a failure leaves nothing to
    // end.
    if (const int32_t error = device->handle->SetShortPacketTerminate(device->bulkOutPipe, true))
        Throw(USBResultCode::OpenFailed, error);
    if (const int32_t error =
            device->handle->SetTransferTimeLimit(device->bulkOutPipe, m_limits.write))
        Throw(USBResultCode::OpenFailed, error);

    device->interruptTransfer = device->handle->CreateTransfer(device->interruptEvent);
    device->readTransfer = device->handle->CreateTransfer(device->readEvent);
    device->writeTransfer = device->handle->CreateTransfer(device->writeEvent);
    slot.winusb = std::move(device);
    slot.winusb->pipeThread = std::thread([this, &slot] { DevicePipeThread(slot); });
}

void CUSBMan::ClosePort(uint8_t slotIndex)
{
    USBDeviceSlot* slot = FindSlot(slotIndex);
    if (slot == nullptr || !IsSlotOpen(*slot))
        return;
    slot->closing = true;
    CancelTransfers(slotIndex);
    if (slot->driver) {
        // A driver that keeps the slot's event leaves the slot unusable: it starts afresh.
        try {
            CloseDriver(*slot);
        } catch (const XUSBException&) {
            slot->Reset();
            throw;
        }
    } else {
        CloseWinUSB(*slot);
    }
    slot->opened = false;
    slot->firstReadWindow = false;
    slot->readPending = false;
    slot->writePending = false;
    // Closing stays set until the slot is opened again or reset: late completions are swallowed.
}

void CUSBMan::CloseWinUSB(USBDeviceSlot& slot)
{
    WinUSBInterface& device = *slot.winusb;
    device.stopEvent.Set();
    device.pipeThread.join();
    // A device that has gone fails these; there is nothing left to end then.
    device.handle->AbortPipe(device.interruptPipe);
    device.handle->AbortPipe(device.bulkInPipe);
    device.handle->AbortPipe(device.bulkOutPipe);
    slot.winusb.reset();
}

}  // namespace Mirlo::USB
