/*
 * Bridges the USB manager to the toolkit's event chain and hands out streams. The constructor sets
 * the target before it makes the manager, then schedules the first scan. The manager reports back
 * through the IFactoryCallback methods here. Each of those builds an event carrying the factory's
 * id and the slot, and sends it from whatever thread made the call.
 */
#include "usb/Factory.h"

#include "usb/StreamDuplex.h"
#include "usb/USBEvents.h"

namespace Mirlo::USB {

CFactory::CFactory(wxEvtHandler* target, int id, Platform::IUSBServices& services,
                   ScanTiming timing, TransferLimits limits)
    : CEventHandlerEx(id)
{
    SetTarget(target);
    m_manager = std::make_unique<CUSBMan>(*this, kSlotCount, services, timing, limits);
    m_manager->ScheduleScan();
}

CFactory::~CFactory() = default;

std::unique_ptr<CStreamDuplex> CFactory::CreateStream(const USBDeviceFilter& filter,
                                                      wxEvtHandler* port, int id, bool noWait)
{
    // Slots are tried in order, so the lowest matching free slot wins.
    for (uint8_t slot = 0; slot < m_manager->GetSlotCount(); ++slot) {
        const CUSBDeviceInfo* device = m_manager->GetDeviceInfo(slot);
        if (device != nullptr && filter.Matches(*device) && !device->busy &&
            !m_manager->IsOpen(slot))
            return std::make_unique<CStreamDuplex>(*this, slot, port, id);
    }
    if (noWait)
        return nullptr;
    // Only when no slot fits now does the caller get a stream that waits on the filter.
    return std::make_unique<CStreamDuplex>(*this, filter, port, id);
}

void CFactory::MarkDeviceBusy(uint8_t slot)
{
    m_manager->SetDeviceBusy(slot, true);
}

void CFactory::OnDeviceArrived(uint8_t slot)
{
    CEvent event(EVT_USB_DEVICE_ARRIVED, slot, GetId());
    Send(event);
}

void CFactory::OnDeviceRemoved(uint8_t slot)
{
    CEvent event(EVT_USB_DEVICE_REMOVED, slot, GetId());
    Send(event);
}

void CFactory::OnDeviceError(uint8_t slot, USBResult result)
{
    const wxEventType type =
        result.code == USBResultCode::AlreadyOpened ? EVT_USB_DEVICE_BUSY : EVT_USB_FACTORY_ERROR;
    CEvent event(type, slot, GetId(), GetResultText(result));
    Send(event);
}

void CFactory::OnUSBError(USBResult result)
{
    // A general failure is reported as a device error without a slot.
    OnDeviceError(NoSlot, result);
}

}  // namespace Mirlo::USB
