#pragma once

#include "usb/ParkedTransfers.h"
#include "usb/TransferLimits.h"
#include "usb/USBDeviceDriverList.h"
#include "usb/USBDeviceSlot.h"
#include "usb/USBResult.h"
#include "usb/platform/MessageWindow.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Mirlo::USB {

namespace Platform {
class IUSBServices;
}  // namespace Platform

class CDeviceSession;
class CDriverCompletions;
class CDriverEvents;
class IFactoryCallback;
class IStreamCallback;

// When the manager scans. Tests scale it down; the product uses the defaults.
struct ScanTiming {
    // After the last device-change broadcast, so that a burst of them causes one scan.
    std::chrono::milliseconds settle{250};
    // After the machine resumed, devices come back slowly: scan this often...
    std::chrono::milliseconds resumeInterval{1000};
    // ...for this long.
    std::chrono::milliseconds resumeLength{10000};
};

// The one object that touches the USB platform. It keeps a fixed table of device slots, notices
// devices coming and going, opens a slot's device on request, keeps one bulk read running on
// every open device, writes to it, reads its interrupt pipe, and reports through two callbacks:
// the factory's for device news, and one stream callback per open slot.
//
// The manager owns the table, the scans and the timers; an open slot holds a session of its
// device's path (CWinUSBSession, CDriverSession), to which the transfer calls go.
//
// Threads: everything here is called on the GUI thread. Each open WinUSB device has a
// DevicePipeThread that collects its completions and calls the slot's stream callback; the devices
// of the older drivers share the IOCompletionThread (CDriverCompletions), which collects their
// transfers' completions, and the EventListenerThread (CDriverEvents), which reads their drivers'
// event records. The next read of a slot is always started from the GUI thread, through the
// message window. Operations on the GUI thread report failure by throwing XUSBException; failures
// found by workers arrive as callback results.
class CUSBMan : public wxEvtHandler, public Platform::IMessageSink {
public:
    // The private message by which a worker asks the GUI thread to start a slot's next read.
    static constexpr uint32_t kRearmReadMessage = 0x0401;

    // The services must outlive the manager. The first scan is the caller's to schedule.
    CUSBMan(IFactoryCallback& factoryCallback, uint8_t slotCount, Platform::IUSBServices& services,
            ScanTiming timing = {}, TransferLimits limits = {});
    // Streams close their slots before the manager goes; a slot still open is closed here.
    ~CUSBMan() override;

    CUSBMan(const CUSBMan&) = delete;
    CUSBMan& operator=(const CUSBMan&) = delete;

    uint8_t GetSlotCount() const { return static_cast<uint8_t>(m_slots.size()); }
    // Null for a free slot and for a slot outside the table.
    CUSBDeviceInfo* GetDeviceInfo(uint8_t slot) const;
    bool IsSlotUsed(uint8_t slot) const;
    bool IsOpen(uint8_t slot) const;
    void SetDeviceBusy(uint8_t slot, bool busy);

    // --- device discovery ---

    // A scan after the settle time, replacing one already due (as a device-change broadcast does).
    void ScheduleScan();
    // Scans now: departed interfaces are removed, then new ones added.
    void RescanDevices();
    // Gives each new interface the lowest free slot, queries it and reports its arrival.
    void AddDevices(const std::vector<USBDeviceEntry>& entries);
    // Forgets the interfaces; closes and frees their slots and reports their removal.
    void RemoveDevices(const std::vector<USBDeviceEntry>& entries);
    // true: the machine resumed; scan periodically for a while, forgetting devices whose query is
    // incomplete so that they are asked again. false: back to scans after broadcasts only.
    void EnterResumeMode(bool resumed);

    // --- opening and closing ---

    // Opens the slot's device for the stream callback, and starts its first read when asked.
    // Throws AlreadyOpened when another application holds the device (the factory has heard of
    // it first), OpenFailed (also for a slot outside the table or already open), on the driver
    // path InterruptReadFailed, RegisterEventFailed or CompletionPortFailed, or the first read's
    // failure.
    void OpenPort(uint8_t slot, IStreamCallback& callback, bool startReading);
    // Ends the slot's transfers and closes its device; nothing when it is not open. Returns within
    // the write limit of the path (the wake frame) and 700 ms besides; a transfer that the system
    // does not end by then is parked until it does. Throws UnregisterEventFailed when an older
    // driver will not let go of the slot's event; the device is closed and the slot reset all the
    // same.
    void ClosePort(uint8_t slot);

    // --- transfers ---

    // Starts the slot's bulk read into its read buffer. Throws ReadAlreadyPending or
    // BulkReadFailed.
    void ReadAsync(uint8_t slot);
    // Copies the data into the slot's write buffer and starts one bulk write, after the previous
    // one has completed; returns its sequence number. Throws BulkWriteFailed, also when the
    // previous write has not completed within the write limit.
    int32_t WriteAsync(uint8_t slot, const uint8_t* data, uint32_t size, uint64_t tag);
    // Writes from the caller's buffer and returns the bytes written. Throws BulkWriteFailed, also
    // when the device has not taken the data within the write limit.
    uint32_t WriteSync(uint8_t slot, const uint8_t* data, uint32_t size);
    // Ends the transfers still pending on a slot that is closing, and swallows the answers that
    // the device still owes, unless it has let a write run out of time.
    void CancelTransfers(uint8_t slot);

    // --- the message window ---

    void OnDeviceChange() override;
    void OnSuspend() override;
    void OnResume() override;
    void OnPostedMessage(uint32_t message, uintptr_t param) override;

private:
    enum class ScanMode {
        Normal = 0,
        AfterResume = 2
    };

    const USBDeviceSlot* FindSlot(uint8_t slot) const;
    USBDeviceSlot* FindSlot(uint8_t slot);
    // The slot's open session; otherwise throws the code with no system error.
    CDeviceSession& OpenSession(uint8_t slot, USBResultCode failure);
    USBDeviceSlot* LowestFreeSlot();
    USBDeviceSlot* SlotOfPath(const std::string& path);

    // Another application holds the slot's device: marks it, tells the factory, and throws.
    [[noreturn]] void RefuseBusy(uint8_t slot, int32_t systemError);
    void OpenWinUSB(USBDeviceSlot& slot, IStreamCallback& callback);
    void OpenDriver(USBDeviceSlot& slot, IStreamCallback& callback);

    void OnScanTimer(wxTimerEvent& event);
    void OnResumeTimer(wxTimerEvent& event);

    IFactoryCallback& m_factoryCallback;
    Platform::IUSBServices& m_services;
    const ScanTiming m_timing;
    const TransferLimits m_limits;
    CUSBDeviceDriverList m_deviceList;
    wxTimer m_scanTimer;
    wxTimer m_resumeTimer;
    ScanMode m_scanMode = ScanMode::Normal;
    std::deque<USBDeviceSlot> m_slots;  // never moved: sessions' workers report by their index
    std::unique_ptr<Platform::IMessageWindow> m_window;

    // Outlives every session and the completion thread, which drops what was parked.
    CParkedTransfers m_parked;
    // The driver path's shared machinery, made at construction and ended at destruction.
    std::unique_ptr<CDriverEvents> m_driverEvents;
    std::unique_ptr<CDriverCompletions> m_driverCompletions;
};

}  // namespace Mirlo::USB
