#pragma once

#include "tests/usbwin32/WinUsbStandIn.h"
#include "usb/platform/MessageWindow.h"
#include "usb/platform/win32/WinUsbServices.h"

#include <memory>

namespace Mirlo::Test {

// The WinUSB back-end with the stand-in answering its system calls from the simulated bus: what
// the tests that run the USB machinery on the bus use to run it on the WinUSB back-end. Made and
// let go on the GUI thread.
class CWinUsbOverBus final : public USB::Platform::IUSBServices,
                             private USB::Platform::IMessageSink {
public:
    // Who tells the back-end's windows of device changes, suspends and resumes.
    enum class Notices {
        // The bus's own broadcasts reach them as the system's notices do: WM_DEVICECHANGE and
        // WM_POWERBROADCAST, sent on the GUI thread.
        FromBus,
        // The test sends them itself.
        FromTest,
    };

    explicit CWinUsbOverBus(USB::Platform::CSimBus& bus, Notices notices = Notices::FromBus);
    ~CWinUsbOverBus() override;

    USB::Platform::InterfaceList EnumerateInterfaces(std::string_view interfaceClass) override;
    USB::Platform::OpenResult OpenInterface(const std::string& path) override;
    std::unique_ptr<USB::Platform::IMessageWindow>
    CreateMessageWindow(USB::Platform::IMessageSink& sink) override;
    USB::Platform::DriverOpenResult OpenDriverDevice(const std::string& path,
                                                     USB::Platform::DriverAccess access) override;
    USB::Platform::CompletionQueueResult CreateCompletionQueue() override;

    const CWinUsbStandIn& StandIn() const { return m_standIn; }
    CWinUsbStandIn& StandIn() { return m_standIn; }

    // For the BackEndOverBus of the test fixtures.
    static std::unique_ptr<USB::Platform::IUSBServices> Make(USB::Platform::CSimBus& bus);

private:
    // The bus's broadcasts, passed on as the system's notices.
    void OnDeviceChange() override;
    void OnSuspend() override;
    void OnResume() override;
    void OnPostedMessage(uint32_t message, uintptr_t param) override;

    CWinUsbStandIn m_standIn;
    USB::Platform::CWinUsbServices m_services;
    std::unique_ptr<USB::Platform::IMessageWindow> m_busWindow;  // none: the test sends notices
};

}  // namespace Mirlo::Test
