#include "sim/lumaro/SimLumaro.h"
#include "testkit/EventLoop.h"
#include "tests/update/ProgressLog.h"
#include "tests/update/UpdateDoneApp.h"
#include "tests/usblibusb/UsbfsLumaro.h"
#include "tests/usblibusb/UsbfsTestbed.h"
#include "tools/builder/PackageBuilder.h"
#include "update/UpdateEngine.h"
#include "usb/Factory.h"
#include "usb/PortUSB.h"
#include "usb/ids/DeviceIds.h"
#include "usb/platform/libusb/LibusbServices.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// A whole update as the window wires it - engine, port, stream, factory, manager and its worker
// threads - through libusb and emulated usbfs to the simulated Lumaro, its two reboots included.

namespace {

using namespace Mirlo::Test;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// Scans follow device changes at once.
constexpr Mirlo::USB::ScanTiming kQuickScans{2ms, 10ms, 100ms};

const Bytes& CarriedPackage()
{
    static const Bytes package = PackageBuilder::Build(PackageBuilder::DefaultPlan(166, 2934));
    return package;
}

// An instrument without delays, except that a reboot keeps it off the bus long enough for a scan
// to see it gone, as the real one's does.
Sim::Config QuickLumaro()
{
    Sim::Config config;
    config.timing.offBusMs = 100;
    return config;
}

TEST(LibusbUpdateTest, UpdatesTheInstrumentFromConnectionToVerifiedReboot)
{
    CUpdateDoneApp app;  // first made, last gone: the toolkit keeps pending events per application
    CUsbfsTestbed testbed;
    testbed.Add(
        {"usb1", CUsbfsTestbed::Descriptors(0x1d6b, 0x0002, CUsbfsTestbed::Interface(0, 9, 0))});
    CUsbfsLumaro lumaro(testbed, "1-1", QuickLumaro());
    Mirlo::USB::Platform::CLibusbServices services;
    wxEvtHandler window;
    Mirlo::USB::CFactory factory(&window, 1, services, kQuickScans);
    Mirlo::Port::CPortUSB port(factory, {{Mirlo::USB::Ids::kLumaroProductId}, 0}, &window, false);
    CProgressLog progress;
    CUpdateEngine engine(progress, port, app);
    const Bytes& package = CarriedPackage();
    ASSERT_TRUE(engine.ValidatePackage(package.data(), static_cast<int>(package.size())));

    lumaro.PlugIn();
    ASSERT_TRUE(PumpEventsUntil([&] { return progress.updateEnabled == true; }));
    EXPECT_EQ(progress.status, "Your current OS is v1.60.");

    progress.messages.clear();
    ASSERT_TRUE(engine.StartUpdate(package.data(), static_cast<int>(package.size())));
    ASSERT_TRUE(PumpEventsUntil([&] { return !engine.IsBusy(); }, 30s));

    EXPECT_EQ(progress.messages,
              (Strings{"Rebooting to update mode...", "Freeing space for update...",
                       "Sending update...", "Restarting...", "Waiting for reboot to complete...",
                       "Update completed successfully."}));
    EXPECT_EQ(app.UpdatesDone(), 1);
    Sim::FirmwareVersion installed;
    bool flashHoldsThePackage = false;
    lumaro.Inspect([&](Sim::CSimLumaro& instrument) {
        installed = instrument.GetInstalledOs();
        const auto flash = instrument.GetFlash().GetBytes();
        flashHoldsThePackage = flash.size() >= package.size() &&
                               std::equal(package.begin(), package.end(), flash.begin());
    });
    EXPECT_EQ(installed, (Sim::FirmwareVersion{166, 2934}));
    EXPECT_TRUE(flashHoldsThePackage);
    // Every data block went out as one bulk transfer of whole packets or less, ended as it must be.
    EXPECT_GT(lumaro.ZeroPacketWrites(), 0u);
}

}  // namespace
