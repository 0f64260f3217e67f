/*
 * Supplies the port-on-bus fixture: a Lumaro configuration with a short reboot, a window handler
 * that records each port event and device notice as a string in arrival order, and helpers that
 * plug simulated Lumaros into the fixture's bus and pump the event loop until the log shows an
 * entry or a time has passed.
 */
#include "tests/usbport/PortOnBus.h"

#include "usb/PortUSBEvents.h"
#include "usb/USBEvents.h"
#include "usb/ids/DeviceIds.h"

#include <algorithm>

namespace Mirlo::Test {

Sim::Config QuickLumaro()
{
    Sim::Config config;
    config.timing.offBusMs = 100;
    return config;
}

CWindowLog::CWindowLog()
{
    // Each handler captures its entry name; with text it records "name:text", as in "error:Buffer
    // size error". The parentheses make the concatenation start from the text object rather than
    // from two C strings.
    const auto portEvent = [this](const char* name, bool withText) {
        return [this, name, withText](Port::CPortUSBEvent& event) {
            seen.push_back(withText ? name + (":" + event.GetText()) : name);
        };
    };
    Bind(Port::EVT_PORT_OPENED, portEvent("opened", true));
    Bind(Port::EVT_PORT_CLOSED, portEvent("closed", false));
    Bind(Port::EVT_PORT_ERROR, portEvent("error", true));
    Bind(Port::EVT_PORT_ACCESS_DENIED, [this](Port::CPortUSBEventEx& event) {
        seen.push_back("denied:" + std::to_string(event.GetSlot()));
    });

    const auto deviceEvent = [this](const char* name) {
        return [this, name](USB::CEvent& event) {
            seen.push_back(name + (":" + std::to_string(event.GetSlot())));
        };
    };
    Bind(USB::EVT_USB_DEVICE_ARRIVED, deviceEvent("arrived"));
    Bind(USB::EVT_USB_DEVICE_REMOVED, deviceEvent("removed"));
    Bind(USB::EVT_USB_DEVICE_BUSY, deviceEvent("busy"));
    Bind(USB::EVT_USB_FACTORY_ERROR,
         [this](USB::CEvent& event) { seen.push_back("factory-error:" + event.GetText()); });
}

size_t CWindowLog::Count(const std::string& entry) const
{
    return static_cast<size_t>(std::ranges::count(seen, entry));
}

USB::USBDeviceFilter PortOnBusTest::LumaroFilter()
{
    return {{USB::Ids::kLumaroProductId}, 0};
}

uint32_t PortOnBusTest::PlugIn(Sim::Config config)
{
    // The fixture keeps each device in lumaros, so it outlives its time on the bus.
    lumaros.push_back(std::make_shared<USB::Platform::CSimLumaroDevice>(std::move(config)));
    return bus.Plug(lumaros.back(), USB::Ids::kWinUsbInterfaceClass);
}

bool PortOnBusTest::WaitForWindow(const std::string& entry, size_t times)
{
    // At least that many, not exactly: later repeats still satisfy the wait.
    return PumpEventsUntil([&] { return window.Count(entry) >= times; });
}

void PortOnBusTest::PumpFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    // The predicate ends the pump at the deadline; the second argument lies a second beyond it, so
    // that limit is never what ends the wait.
    PumpEventsUntil([end] { return std::chrono::steady_clock::now() >= end; }, time + 1s);
}

}  // namespace Mirlo::Test
