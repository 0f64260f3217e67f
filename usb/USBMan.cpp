#include "usb/USBMan.h"

#include "usb/DeviceQuery.h"
#include "usb/DriverCompletions.h"
#include "usb/DriverEvents.h"
#include "usb/DriverSession.h"
#include "usb/USBCallbacks.h"
#include "usb/USBDeviceClasses.h"
#include "usb/USBException.h"
#include "usb/WinUSBSession.h"
#include "usb/platform/USBServices.h"

#include <algorithm>

namespace Mirlo::USB {

namespace {

constexpr int kScanTimerId = 0;
constexpr int kResumeTimerId = 1;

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
    // The driver path's workers serve every slot for the manager's whole life.
    m_driverEvents = std::make_unique<CDriverEvents>(slotCount, m_factoryCallback);
    m_driverCompletions = std::make_unique<CDriverCompletions>(m_services, slotCount, m_parked);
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
    m_driverEvents.reset();
    m_driverCompletions.reset();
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

CDeviceSession& CUSBMan::OpenSession(uint8_t slot, USBResultCode failure)
{
    USBDeviceSlot* found = FindSlot(slot);
    if (found == nullptr || !found->session)
        ThrowUSBError(failure);
    return *found->session;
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
    return found != nullptr && found->session != nullptr;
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
        if (slot->session)
            slot->session->Stream().OnStreamClosed();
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
    const USBDeviceSlot& slot = m_slots[param];
    if (!slot.session || slot.session->IsClosing())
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
    if (slot == nullptr || slot->session)
        ThrowUSBError(USBResultCode::OpenFailed);
    // Transfers parked by earlier sessions that have ended since go now.
    m_parked.DropEnded();

    const bool known = m_deviceList.Contains(slot->devicePath);
    const USBDeviceClass* deviceClass =
        known ? FindDeviceClass(m_deviceList.GetGuid(m_deviceList.IndexOf(slot->devicePath)))
              : nullptr;
    if (deviceClass == nullptr)
        ThrowUSBError(USBResultCode::DeviceNotSupported);
    if (deviceClass->ioPath == IOPath::Driver)
        OpenDriver(*slot, callback);
    else
        OpenWinUSB(*slot, callback);
    if (!startReading)
        return;
    // A device that cannot read is of no use open: close it before the failure goes on.
    try {
        slot->session->StartReading();
    } catch (const XUSBException&) {
        try {
            ClosePort(slotIndex);
        } catch (const XUSBException&) {
            // The read's failure is the one that counts.
        }
        throw;
    }
}

void CUSBMan::RefuseBusy(uint8_t slot, int32_t systemError)
{
    SetDeviceBusy(slot, true);
    m_factoryCallback.OnDeviceError(slot, {USBResultCode::AlreadyOpened, systemError});
    ThrowUSBError(USBResultCode::AlreadyOpened);
}

void CUSBMan::OpenWinUSB(USBDeviceSlot& slot, IStreamCallback& callback)
{
    Platform::OpenResult opened = m_services.OpenInterface(slot.devicePath);
    switch (opened.status) {
    case Platform::OpenStatus::Busy: RefuseBusy(slot.index, opened.systemError);
    case Platform::OpenStatus::PermissionDenied:
        ThrowUSBError(USBResultCode::OpenFailed, opened.systemError, opened.explanation);
    case Platform::OpenStatus::Failed: ThrowUSBError(USBResultCode::OpenFailed, opened.systemError);
    case Platform::OpenStatus::Opened: break;
    }
    slot.session = std::make_unique<CWinUSBSession>(slot.index, callback, *m_window, m_limits,
                                                    std::move(opened.handle), m_parked);
}

void CUSBMan::OpenDriver(USBDeviceSlot& slot, IStreamCallback& callback)
{
    Platform::DriverOpenResult opened =
        m_services.OpenDriverDevice(slot.devicePath, Platform::DriverAccess::ReadWrite);
    switch (opened.status) {
    case Platform::DriverOpenStatus::Busy: RefuseBusy(slot.index, opened.systemError);
    case Platform::DriverOpenStatus::Failed:
        ThrowUSBError(USBResultCode::OpenFailed, opened.systemError);
    case Platform::DriverOpenStatus::Opened: break;
    }
    slot.session = std::make_unique<CDriverSession>(
        slot.index, callback, *m_window, m_limits, std::move(opened.handle), slot.usesDriverEvents,
        CDriverSession::Workers{*m_driverCompletions, *m_driverEvents});
}

void CUSBMan::ClosePort(uint8_t slotIndex)
{
    USBDeviceSlot* slot = FindSlot(slotIndex);
    if (slot == nullptr || !slot->session)
        return;
    std::unique_ptr<CDeviceSession> session = std::move(slot->session);
    try {
        session->Close();
    } catch (const XUSBException&) {
        // A driver that keeps the slot's event leaves the slot unusable: it starts afresh.
        slot->Reset();
        throw;
    }
}

// --- transfers ---

void CUSBMan::ReadAsync(uint8_t slot)
{
    OpenSession(slot, USBResultCode::BulkReadFailed).ReadAsync();
}

int32_t CUSBMan::WriteAsync(uint8_t slot, const uint8_t* data, uint32_t size, uint64_t tag)
{
    if (size > USBDeviceSlot::kBufferSize)
        ThrowUSBError(USBResultCode::BulkWriteFailed);
    return OpenSession(slot, USBResultCode::BulkWriteFailed).WriteAsync(data, size, tag);
}

uint32_t CUSBMan::WriteSync(uint8_t slot, const uint8_t* data, uint32_t size)
{
    return OpenSession(slot, USBResultCode::BulkWriteFailed).WriteSync(data, size);
}

void CUSBMan::CancelTransfers(uint8_t slot)
{
    if (USBDeviceSlot* found = FindSlot(slot); found != nullptr && found->session)
        found->session->CancelTransfers();
}

}  // namespace Mirlo::USB
