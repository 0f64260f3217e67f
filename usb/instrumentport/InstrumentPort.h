#pragma once

#include "protocol/port/PortUSBBase.h"
#include "usb/instrumentport/USBDeviceInfo.h"

#include <cstdint>

namespace Mirlo::Port {

// The instrument's port as its protocol clients see it: the frame port, plus whether the
// instrument is there, what it is, and a way to let it go. Clients depend on this and never on
// the USB transport, so they run against any port that answers these.
class CInstrumentPort : public Kesta::Port::CPortUSBBase {
public:
    // The instrument's device is open on this port.
    virtual bool IsOpen() const = 0;
    // The open device's record; CUSBDeviceInfo::Empty() when the port has no device.
    virtual USB::CUSBDeviceInfo GetDeviceInfo() const = 0;
    // Tells every registered protocol that the port closes (OnPortClose), then closes the device.
    virtual void Close() = 0;
    // The largest frame that the transport under the port can write in one transfer, whatever
    // the device accepts (GetMaxMessageSize): a longer frame is refused and never reaches it.
    virtual uint32_t GetLargestFrame() const = 0;
};

}  // namespace Mirlo::Port
