/*
 * Checks that a message window of the libusb back-end passes three kinds of news to a recording
 * sink: device changes from hotplug, suspend and resume from a fake logind bus, and messages
 * posted from another thread. They must arrive in order and on the GUI thread. Each test pumps the
 * toolkit's events until the sink holds the expected count, then compares what it recorded.
 */
#include "testkit/EventLoop.h"
#include "tests/support/FakeLogindBus.h"
#include "tests/usb/RecordingSink.h"
#include "tests/usblibusb/LibusbFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// The system's news through the libusb back-end's message windows: device changes from libusb's
// hotplug notices, suspend and resume from logind, the manager's own posted messages; each on the
// GUI thread.

namespace {

using namespace Mirlo::USB::Platform;
using namespace Mirlo::Test;
using Strings = std::vector<std::string>;

class LibusbBroadcastTest : public LibusbFixture {};

TEST_F(LibusbBroadcastTest, PlugAndUnplugAreDeviceChangesAndPostsComeBackInOrder)
{
    CRecordingSink sink;
    const auto window = services->CreateMessageWindow(sink);

    lumaro.PlugIn();
    ASSERT_TRUE(PumpEventsUntil([&] { return sink.received.size() == 1; }));
    // Posted from a thread of its own, then joined. The sink records it as "message 1025 7" (0x401
    // is 1025), between the two device changes.
    std::thread([&] { EXPECT_EQ(window->Post(0x401, 7), 0); }).join();
    lumaro.Unplug();
    ASSERT_TRUE(PumpEventsUntil([&] { return sink.received.size() == 3; }));

    EXPECT_EQ(sink.received, (Strings{"device change", "message 1025 7", "device change"}));
    EXPECT_TRUE(sink.allOnGuiThread);
}

// A device of another vendor is no news for the instrument's manager.
TEST_F(LibusbBroadcastTest, OtherVendorsDevicesAreNoDeviceChange)
{
    CRecordingSink sink;
    const auto window = services->CreateMessageWindow(sink);

    // A device with other vendor and product ids is added before the instrument is plugged in.
    // Only the instrument's arrival may reach the sink.
    testbed.Add(
        {"1-5", CUsbfsTestbed::Descriptors(0x046d, 0xc077, CUsbfsTestbed::Interface(0, 3, 0))});
    lumaro.PlugIn();
    ASSERT_TRUE(PumpEventsUntil([&] { return !sink.received.empty(); }));
    // Drains the remaining events, so that a late second notice would still show up in the
    // comparison.
    EXPECT_TRUE(PumpEventsUntilIdle());
    EXPECT_EQ(sink.received, Strings{"device change"});
}

// With logind's delay lock the machine waits for the devices to be closed before it sleeps.
TEST_F(LibusbBroadcastTest, SleepWaitsForTheSinkAndResumeTakesANewDelayLock)
{
    // The back-end is destroyed and made anew after DBUS_SYSTEM_BUS_ADDRESS points at the fake
    // bus. The new one then starts with that address in its environment.
    services.reset();
    CFakeLogindBus logind;
    ASSERT_EQ(setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.Address().c_str(), 1), 0);
    services = std::make_unique<CLibusbServices>();
    CRecordingSink sink;
    const auto window = services->CreateMessageWindow(sink);
    const auto inhibitions = [&] {
        Strings taken;
        for (const std::string& call : logind.Calls())
            if (call.starts_with("Inhibit"))
                taken.push_back(call);
        return taken;
    };
    ASSERT_TRUE(PumpEventsUntil([&] { return inhibitions().size() == 1; }));
    EXPECT_EQ(
        inhibitions().front(),
        "Inhibit sleep Lumaro OS Update Closing the instrument before the computer sleeps delay");

    bool releasedBeforeTheSink = true;
    // Records whether delay lock 0 was already released when the sink heard of the suspend. The
    // expectation is false: the lock is given up only after the sink has run.
    sink.onSuspend = [&] { releasedBeforeTheSink = logind.Released(0); };
    logind.PrepareForSleep(true);
    ASSERT_TRUE(PumpEventsUntil([&] { return logind.Released(0); }));
    EXPECT_EQ(sink.received, Strings{"suspend"});
    EXPECT_FALSE(releasedBeforeTheSink);

    // On resume, the sink gets "resume" and a second Inhibit call is made. The new lock, index 1,
    // stays held.
    logind.PrepareForSleep(false);
    ASSERT_TRUE(
        PumpEventsUntil([&] { return sink.received.size() == 2 && inhibitions().size() == 2; }));
    EXPECT_EQ(sink.received, (Strings{"suspend", "resume"}));
    EXPECT_FALSE(logind.Released(1));
    EXPECT_TRUE(sink.allOnGuiThread);

    services.reset();
    // After the back-end is gone, the address points at a socket that does not exist, so later
    // back-ends cannot reach this fake bus once it is destroyed. Destroying the back-end released
    // lock 1.
    ASSERT_EQ(setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket", 1), 0);
    EXPECT_TRUE(logind.Released(1));
}

}  // namespace
