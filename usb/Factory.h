#pragma once

#include "usb/EventHandlerEx.h"
#include "usb/USBCallbacks.h"
#include "usb/USBDeviceFilter.h"
#include "usb/USBMan.h"

#include <cstdint>
#include <memory>

namespace Mirlo::USB {

namespace Platform {
class IUSBServices;
}  // namespace Platform

class CStreamDuplex;

// The application's entry to the USB transport. It owns the manager, turns the manager's device
// news into events and makes the streams that ports use. Its events travel along the chain of
// its listeners - the streams and ports made on it, newest first - and end at its target, the
// window: stream -> port -> window.
//
// Every stream and port made from the factory must be destroyed before it.
class CFactory : public CEventHandlerEx, public IFactoryCallback {
public:
    static constexpr uint8_t kSlotCount = 20;

    // The services must outlive the factory. The first scan follows after the timing's settle time.
    CFactory(wxEvtHandler* target, int id, Platform::IUSBServices& services, ScanTiming timing = {},
             TransferLimits limits = {});
    ~CFactory() override;

    CFactory(const CFactory&) = delete;
    CFactory& operator=(const CFactory&) = delete;

    // A stream on the lowest slot whose device matches the filter, is not marked busy and is not
    // open; without one, a stream that waits for such a device, or none when noWait is set.
    std::unique_ptr<CStreamDuplex> CreateStream(const USBDeviceFilter& filter, wxEvtHandler* port,
                                                int id, bool noWait);
    // Keeps CreateStream off the slot's device: another application holds it.
    void MarkDeviceBusy(uint8_t slot);

    CUSBMan& GetManager() { return *m_manager; }

    // IFactoryCallback: each call becomes an event of the chain.
    void OnDeviceArrived(uint8_t slot) override;
    void OnDeviceRemoved(uint8_t slot) override;
    // AlreadyOpened is EVT_USB_DEVICE_BUSY, anything else EVT_USB_FACTORY_ERROR; both carry the
    // result's text.
    void OnDeviceError(uint8_t slot, USBResult result) override;
    void OnUSBError(USBResult result) override;

private:
    std::unique_ptr<CUSBMan> m_manager;
};

}  // namespace Mirlo::USB
