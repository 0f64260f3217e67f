#pragma once

#include "sim/bus/SimBus.h"
#include "sim/hosted/SimLumaroDevice.h"
#include "sim/lumaro/Config.h"
#include "testkit/EventLoop.h"
#include "tests/support/BackEndOverBus.h"
#include "tests/update/UpdateDoneApp.h"
#include "usb/Factory.h"
#include "usb/PortUSB.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Mirlo::Test {

using namespace std::chrono_literals;

// Scans follow device changes at once: the settle time is the real one's hundredth.
inline constexpr USB::ScanTiming kQuickScans{2ms, 10ms, 100ms};

// An instrument that answers at once but stays off the bus through a reboot long enough for a
// scan to see it gone, as the real one does (a reboot that no scan notices leaves the port open
// on a device that has gone).
Sim::Config QuickLumaro();

// What reaches the window, in order: the port's events and the device news that the stream and
// the port passed on.
//   "opened:<product>", "closed", "error:<text>", "denied:<slot>",
//   "arrived:<slot>", "removed:<slot>", "busy:<slot>", "factory-error:<text>"
class CWindowLog : public wxEvtHandler {
public:
    CWindowLog();

    size_t Count(const std::string& entry) const;

    std::vector<std::string> seen;
};

// The window's USB machinery on the simulated bus: the factory with the real manager and its
// threads, and the port with the Lumaro's filter, made before any instrument is plugged in.
class PortOnBusTest : public testing::Test {
protected:
    explicit PortOnBusTest(const BackEndOverBus& overBus = {})
        : backEnd(overBus ? overBus(bus) : nullptr)
    {
    }

    // The instrument's filter: its product id, its main interface.
    static USB::USBDeviceFilter LumaroFilter();

    // Puts a new simulated Lumaro on the bus; returns its bus port.
    uint32_t PlugIn(Sim::Config config = QuickLumaro());
    // Pumps events until the window has seen the entry that often in all.
    bool WaitForWindow(const std::string& entry, size_t times = 1);
    // Pumps events for that long, whatever happens.
    static void PumpFor(std::chrono::milliseconds time);

    CUpdateDoneApp app;  // first made, last gone: the toolkit keeps pending events per application
    USB::Platform::CSimBus bus;
    std::unique_ptr<USB::Platform::IUSBServices> backEnd;  // none: the factory uses the bus itself
    CWindowLog window;
    USB::CFactory factory{&window, -1, backEnd ? *backEnd : bus, kQuickScans};
    Port::CPortUSB port{factory, LumaroFilter(), &window, false};
    std::vector<std::shared_ptr<USB::Platform::CSimLumaroDevice>> lumaros;
};

}  // namespace Mirlo::Test
