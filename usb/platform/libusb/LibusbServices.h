#pragma once

#include "usb/platform/USBServices.h"

#include <memory>

namespace Mirlo::USB::Platform {

namespace LibusbDetail {
class CLibusbContext;
class CSleepWatcher;
class CWindowList;
}  // namespace LibusbDetail

// The USB services on Linux, through libusb-1.0 and usbfs. The instrument's interface class is the
// maker's vendor id with a vendor-specific interface that has an interrupt IN, a bulk IN and a bulk
// OUT endpoint; the older drivers' classes have no devices here. Opening claims the interface:
// another claim (by another application, or another open handle) makes it busy, while a device
// node that we may not open is denied with the explanation: the udev rule shipped with the program,
// which grants the user at the seat access. Device changes come from libusb's hotplug notices,
// suspend and resume from logind's PrepareForSleep; all of them reach the message windows' sinks on
// the GUI thread.
//
// Transfers complete on one event thread of the services' libusb context. Handles and windows may
// outlive the services.
class CLibusbServices final : public IUSBServices {
public:
    // GUI thread. When libusb cannot start, every enumeration and open fails with the reason.
    CLibusbServices();
    ~CLibusbServices() override;

    CLibusbServices(const CLibusbServices&) = delete;
    CLibusbServices& operator=(const CLibusbServices&) = delete;

    InterfaceList EnumerateInterfaces(std::string_view interfaceClass) override;
    OpenResult OpenInterface(const std::string& path) override;
    std::unique_ptr<IMessageWindow> CreateMessageWindow(IMessageSink& sink) override;

private:
    std::shared_ptr<LibusbDetail::CWindowList> m_windows;
    std::shared_ptr<LibusbDetail::CLibusbContext> m_context;
    std::unique_ptr<LibusbDetail::CSleepWatcher> m_sleep;
};

}  // namespace Mirlo::USB::Platform
