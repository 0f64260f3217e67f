#pragma once

#include "sim/lumaro/SimLumaro.h"
#include "tests/update/ProgressLog.h"
#include "tests/usbport/PortOnBus.h"
#include "tools/builder/PackageBuilder.h"
#include "update/UpdateEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Mirlo::Test {

// A whole update takes a fraction of this against an instrument without delays.
inline constexpr auto kUpdateLimit = 30s;

// What the window shows on the road of an update that succeeds, in order.
inline const std::vector<std::string> kRoadMessages = {"Rebooting to update mode...",
                                                       "Freeing space for update...",
                                                       "Sending update...",
                                                       "Restarting...",
                                                       "Waiting for reboot to complete...",
                                                       "Update completed successfully."};

// The package that the updater carries: OS 1.66, build 2934 (made once).
inline const std::vector<uint8_t>& CarriedPackage()
{
    static const std::vector<uint8_t> package =
        PackageBuilder::Build(PackageBuilder::DefaultPlan(166, 2934));
    return package;
}

// The update engine, as the window wires it, with the whole USB stack below it on the simulated
// bus.
class UpdateOverUSBTest : public PortOnBusTest {
protected:
    explicit UpdateOverUSBTest(const BackEndOverBus& overBus = {}) : PortOnBusTest(overBus)
    {
        EXPECT_TRUE(engine.ValidatePackage(package.data(), static_cast<int>(package.size())));
    }

    // Plugs the instrument in and waits until the engine has read its versions.
    bool Connect(Sim::Config config = QuickLumaro())
    {
        at = PlugIn(std::move(config));
        return PumpEventsUntil([this] { return progress.updateEnabled == true; });
    }

    // Presses Update and waits until the engine is done, either way.
    bool Update()
    {
        progress.messages.clear();
        progress.updateEnabled.reset();
        if (!engine.StartUpdate(package.data(), static_cast<int>(package.size())))
            return false;
        return PumpEventsUntil([this] { return !engine.IsBusy(); }, kUpdateLimit);
    }

    // After an update that succeeded: the road's messages, the carried OS in the flash and
    // running, and the port closed and opened twice (into update mode and back) without an error.
    void ExpectUpdatedAlongTheWholeRoad()
    {
        EXPECT_EQ(progress.messages, kRoadMessages);
        EXPECT_EQ(engine.GetState(), CUpdateEngine::kIdle);
        EXPECT_EQ(app.UpdatesDone(), 1);
        EXPECT_EQ(InstalledOs(), (Sim::FirmwareVersion{166, 2934}));
        EXPECT_TRUE(FlashHead() == package);
        EXPECT_EQ(window.Count("closed"), 2u);
        EXPECT_EQ(window.Count("opened:Lumaro"), 2u);
        EXPECT_TRUE(std::ranges::none_of(
            window.seen, [](const std::string& entry) { return entry.starts_with("error:"); }));
    }

    // What the instrument holds: its flash from the first byte, as long as the package, and the
    // OS it runs.
    std::vector<uint8_t> FlashHead()
    {
        std::vector<uint8_t> head;
        lumaros.back()->Inspect([&](Sim::CSimLumaro& lumaro) {
            const auto flash = lumaro.GetFlash().GetBytes();
            head.assign(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min(flash.size(), package.size())));
        });
        return head;
    }
    Sim::FirmwareVersion InstalledOs()
    {
        Sim::FirmwareVersion os;
        lumaros.back()->Inspect([&](Sim::CSimLumaro& lumaro) { os = lumaro.GetInstalledOs(); });
        return os;
    }

    const std::vector<uint8_t>& package = CarriedPackage();
    CProgressLog progress;
    CUpdateEngine engine{progress, port, app};
    uint32_t at = 0;
};

}  // namespace Mirlo::Test
