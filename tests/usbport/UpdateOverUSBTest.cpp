#include "tests/usbport/UpdateOverUSB.h"

#include "sim/lumaro/Scenario.h"
#include "update/ITProtocol.h"
#include "update/UpdateEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The update engine, as the window wires it, updating the simulated Lumaro over the whole USB
// stack: the port, its stream, the factory, the manager with its worker threads, the simulated
// bus and the instrument's reboots off the bus and back.

namespace {

using namespace Mirlo::Test;
using Strings = std::vector<std::string>;

Sim::Config WithScenario(const char* name)
{
    Sim::Config config = QuickLumaro();
    config.scenario = Sim::FindScenario(name)->scenario;
    return config;
}

TEST_F(UpdateOverUSBTest, UpdatesTheInstrumentFromConnectionToVerifiedReboot)
{
    ASSERT_EQ(package.size(), 4'037'080u);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(progress.status, "Your current OS is v1.60.");
    window.seen.clear();

    ASSERT_TRUE(Update());

    ExpectUpdatedAlongTheWholeRoad();
    EXPECT_EQ(progress.progress.back(), 100);
}

// Pulled out during the transfer, the instrument is lost: the update ends with its message and
// nothing is left waiting. Plugged in again, its versions are read again, Update comes back, and
// the update completes without a second reboot into update mode.
TEST_F(UpdateOverUSBTest, EndsAnUpdateWhoseInstrumentIsUnpluggedAndCompletesItAfterReplug)
{
    ASSERT_TRUE(Connect(WithScenario("unplug-in-transfer")));
    ASSERT_TRUE(Update());

    EXPECT_EQ(progress.messages,
              (Strings{"Rebooting to update mode...", "Freeing space for update...",
                       "Sending update...", "ERROR: Lost contact with instrument"}));
    EXPECT_EQ(engine.GetState(), CUpdateEngine::kFailed);
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(engine.GetTransferClient()->IsRunning());
    EXPECT_FALSE(port.IsOpen());

    const size_t openings = window.Count("opened:Lumaro");
    progress.updateEnabled.reset();
    lumaros.back()->Inspect([](Sim::CSimLumaro& lumaro) { lumaro.PlugIn(); });
    ASSERT_TRUE(WaitForWindow("opened:Lumaro", openings + 1));
    ASSERT_TRUE(PumpEventsUntil([this] { return progress.updateEnabled == true; }));

    ASSERT_TRUE(Update());
    EXPECT_EQ(progress.messages, Strings(kRoadMessages.begin() + 1, kRoadMessages.end()));
    EXPECT_EQ(app.UpdatesDone(), 1);
    EXPECT_EQ(InstalledOs(), (Sim::FirmwareVersion{166, 2934}));
    EXPECT_TRUE(FlashHead() == package);
}

}  // namespace
