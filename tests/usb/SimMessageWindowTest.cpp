/*
 * Checks the simulated bus's message window. Device changes, posted messages, suspend and resume
 * raised on another thread must reach the sink on the GUI thread in the order they were raised. A
 * reboot must show as two device changes. A failed post must deliver nothing, and a destroyed
 * window must hear nothing that was queued before it ended.
 */
#include "SimEchoDevice.h"

#include "sim/bus/SimBus.h"
#include "testkit/EventLoop.h"
#include "tests/usb/RecordingSink.h"
#include "usb/ids/DeviceIds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Mirlo::USB::Platform;
using namespace std::chrono_literals;
using Mirlo::Test::CRecordingSink;
using Mirlo::Test::CSimEchoDevice;
using Mirlo::Test::PumpEventsUntil;
using Mirlo::Test::PumpEventsUntilIdle;
namespace Ids = Mirlo::USB::Ids;

// The sink records it in decimal, so 0x401 reads as the 1025 in the expected strings.
constexpr uint32_t kRearm = 0x401;

TEST(SimMessageWindow, BroadcastsAndPostsFromOtherThreadsArriveOnTheGuiThreadInOrder)
{
    CSimBus bus;
    CRecordingSink sink;
    const auto window = bus.CreateMessageWindow(sink);

    std::thread([&] {
        const uint32_t port =
            bus.Plug(std::make_shared<CSimEchoDevice>(), Ids::kWinUsbInterfaceClass);
        EXPECT_EQ(window->Post(kRearm, 3), 0);
        bus.Suspend();
        bus.Resume();
        bus.Unplug(port);
    }).join();
    ASSERT_TRUE(PumpEventsUntil([&] { return sink.received.size() == 5; }));

    EXPECT_EQ(sink.received, (std::vector<std::string>{"device change", "message 1025 3", "suspend",
                                                       "resume", "device change"}));
    EXPECT_TRUE(sink.allOnGuiThread);
}

TEST(SimMessageWindow, ARebootIsTwoDeviceChanges)
{
    CSimBus bus;
    const uint32_t port = bus.Plug(std::make_shared<CSimEchoDevice>(), Ids::kWinUsbInterfaceClass);
    CRecordingSink sink;
    const auto window = bus.CreateMessageWindow(sink);

    // While the device is off the bus for 10ms, one change is sent for leaving and one for
    // returning.
    bus.Reboot(port, 10ms);

    ASSERT_TRUE(PumpEventsUntil([&] { return sink.received.size() == 2; }));
    EXPECT_EQ(sink.received, (std::vector<std::string>{"device change", "device change"}));
}

TEST(SimMessageWindow, FailedPostsReportTheErrorAndDeliverNothing)
{
    CSimBus bus;
    CRecordingSink sink;
    const auto window = bus.CreateMessageWindow(sink);
    // The test expects only the next post to fail with EAGAIN; the one after it succeeds.
    bus.FailPosts(EAGAIN);

    EXPECT_EQ(window->Post(kRearm, 1), EAGAIN);
    EXPECT_EQ(window->Post(kRearm, 2), 0);

    ASSERT_TRUE(PumpEventsUntil([&] { return !sink.received.empty(); }));
    // Pumping until idle lets anything else still queued arrive, so a single entry shows that the
    // failed post was never delivered.
    EXPECT_TRUE(PumpEventsUntilIdle());
    EXPECT_EQ(sink.received, std::vector<std::string>{"message 1025 2"});
}

TEST(SimMessageWindow, ADestroyedWindowHearsNothingMore)
{
    CSimBus bus;
    CRecordingSink sink;
    auto window = bus.CreateMessageWindow(sink);
    EXPECT_EQ(window->Post(kRearm, 1), 0);
    bus.Suspend();
    // Destroyed while the post and the suspend are still undelivered, and before resume is raised.
    window.reset();
    bus.Resume();

    EXPECT_TRUE(PumpEventsUntilIdle());
    EXPECT_TRUE(sink.received.empty());
}

}  // namespace
