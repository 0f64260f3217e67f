#include "tests/usbwin32/WinUsbOverBus.h"

#include "sim/bus/SimBus.h"
#include "tests/usbwin32/BackEndWindows.h"

#include <dbt.h>

namespace Mirlo::Test {

CWinUsbOverBus::CWinUsbOverBus(USB::Platform::CSimBus& bus, Notices notices)
    : m_standIn(bus)
    , m_services(CWinUsbStandIn::SetupApi(), CWinUsbStandIn::WinUsb())
{
    // With Notices::FromTest no window is made, m_busWindow stays empty, and the three notice
    // handlers below are never called by the bus.
    if (notices == Notices::FromBus)
        m_busWindow = bus.CreateMessageWindow(*this);
}

CWinUsbOverBus::~CWinUsbOverBus() = default;

std::unique_ptr<USB::Platform::IUSBServices> CWinUsbOverBus::Make(USB::Platform::CSimBus& bus)
{
    return std::make_unique<CWinUsbOverBus>(bus);
}

USB::Platform::InterfaceList CWinUsbOverBus::EnumerateInterfaces(std::string_view interfaceClass)
{
    return m_services.EnumerateInterfaces(interfaceClass);
}

USB::Platform::OpenResult CWinUsbOverBus::OpenInterface(const std::string& path)
{
    return m_services.OpenInterface(path);
}

std::unique_ptr<USB::Platform::IMessageWindow>
CWinUsbOverBus::CreateMessageWindow(USB::Platform::IMessageSink& sink)
{
    return m_services.CreateMessageWindow(sink);
}

USB::Platform::DriverOpenResult CWinUsbOverBus::OpenDriverDevice(const std::string& path,
                                                                 USB::Platform::DriverAccess access)
{
    return m_services.OpenDriverDevice(path, access);
}

USB::Platform::CompletionQueueResult CWinUsbOverBus::CreateCompletionQueue()
{
    return m_services.CreateCompletionQueue();
}

void CWinUsbOverBus::OnDeviceChange()
{
    // DBT_DEVNODES_CHANGED carries no device detail: the back-end's windows learn only that
    // something changed and must enumerate again.
    SendToBackEndWindows(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
}

void CWinUsbOverBus::OnSuspend()
{
    // Suspend and resume go out as the two power broadcasts the system sends, the resume as the
    // automatic one.
    SendToBackEndWindows(WM_POWERBROADCAST, PBT_APMSUSPEND);
}

void CWinUsbOverBus::OnResume()
{
    SendToBackEndWindows(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
}

void CWinUsbOverBus::OnPostedMessage(uint32_t, uintptr_t) {}

}  // namespace Mirlo::Test
