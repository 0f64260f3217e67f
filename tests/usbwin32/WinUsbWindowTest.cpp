#include "sim/hosted/SimLumaroDevice.h"
#include "testkit/EventLoop.h"
#include "tests/usb/ManagerFixture.h"
#include "tests/usb/RecordingSink.h"
#include "tests/usbwin32/BackEndWindows.h"
#include "tests/usbwin32/WinUsbOverBus.h"
#include "usb/platform/win32/WinUsbServices.h"

#include <gtest/gtest.h>

#include <dbt.h>

#include <string>
#include <thread>
#include <vector>

// The back-end's never-shown window: what the system sends and posts to it reaches the manager
// on the GUI thread.

namespace {

using namespace Mirlo::USB;
using namespace Mirlo::Test;
using Kind = CFactoryRecorder::Kind;
using Strings = std::vector<std::string>;

// The one window of the back-end, as the system finds it: a top-level window of its class.
HWND TheWindow()
{
    const std::vector<HWND> windows = BackEndWindows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? nullptr : windows.front();
}

// Posted from another thread, as the system's notices and the workers' messages come.
void PostFromAnotherThread(HWND window, UINT message, WPARAM wParam)
{
    std::thread([=] { EXPECT_TRUE(PostMessageW(window, message, wParam, 0)); }).join();
}

TEST(WinUsbWindowTest, PassesTheSystemsNoticesAndOurOwnMessagesToItsSinkOnTheGuiThread)
{
    Platform::CWinUsbServices services;
    CRecordingSink sink;
    auto window = services.CreateMessageWindow(sink);
    const HWND system = TheWindow();
    // Top-level, so that the system's broadcasts reach it, and never shown.
    EXPECT_EQ(GetAncestor(system, GA_PARENT), GetDesktopWindow());
    EXPECT_FALSE(IsWindowVisible(system));

    DEV_BROADCAST_DEVICEINTERFACE_W arrival{};
    arrival.dbcc_size = sizeof arrival;
    arrival.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    EXPECT_EQ(SendMessageW(system, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                           reinterpret_cast<LPARAM>(&arrival)),
              TRUE);
    PostFromAnotherThread(system, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    PostFromAnotherThread(system, WM_POWERBROADCAST, PBT_APMSUSPEND);
    // Neither suspend nor automatic resume: nothing for the sink.
    PostFromAnotherThread(system, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
    PostFromAnotherThread(system, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    // Below WM_USER the messages are the system's, not ours.
    PostFromAnotherThread(system, WM_NULL, 0);
    std::thread([&] { EXPECT_EQ(window->Post(CUSBMan::kRearmReadMessage, 7), 0); }).join();
    ASSERT_TRUE(PumpEventsUntil([&] { return sink.received.size() == 5; }));
    EXPECT_TRUE(PumpEventsUntilIdle());

    EXPECT_EQ(sink.received,
              (Strings{"device change", "device change", "suspend", "resume", "message 1025 7"}));
    EXPECT_TRUE(sink.allOnGuiThread);

    // Once the window has gone, the system finds it no more, and posting to it fails.
    window.reset();
    EXPECT_TRUE(BackEndWindows().empty());
    EXPECT_FALSE(PostMessageW(system, WM_USER, 0, 0));
}

// The manager on the WinUSB back-end, with the simulated Lumaro behind the stand-in; the system's
// notices come from the test alone.
class WinUsbWindowManagerTest : public ManagerTest {
protected:
    WinUsbWindowManagerTest()
        : ManagerTest([](Platform::CSimBus& simulated) {
            return std::make_unique<CWinUsbOverBus>(simulated, CWinUsbOverBus::Notices::FromTest);
        })
    {
    }
    ~WinUsbWindowManagerTest() override { manager.reset(); }
};

// A burst of device changes is one scan, after the settle time: the manager heard them all.
TEST_F(WinUsbWindowManagerTest, DeviceChangesSentToTheWindowMakeTheManagerScan)
{
    Plug(std::make_shared<Platform::CSimLumaroDevice>());
    PumpFor(5 * kScaledScans.settle);
    EXPECT_EQ(factory.Size(), 0u) << "nothing told the window";

    const HWND window = TheWindow();
    for (int i = 0; i < 10; ++i)
        SendMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    const size_t scans = services.Scans().size();
    ASSERT_TRUE(PumpUntilReports(1));
    PumpFor(5 * kScaledScans.settle);

    EXPECT_EQ(services.Scans().size(), scans + 1);
    const auto reports = factory.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().kind, Kind::Arrived);
}

// Before the machine sleeps the open instrument is closed and its removal reported; after the
// resume the periodic scans find it again.
TEST_F(WinUsbWindowManagerTest, SuspendAndResumeReachTheManagerThroughTheWindow)
{
    Plug(std::make_shared<Platform::CSimLumaroDevice>());
    const HWND window = TheWindow();
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    ASSERT_TRUE(PumpUntilReports(1));
    ASSERT_EQ(factory.Take().front().kind, Kind::Arrived);
    manager->OpenPort(0, stream, true);

    PostFromAnotherThread(window, WM_POWERBROADCAST, PBT_APMSUSPEND);
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(), (std::vector<CFactoryRecorder::Report>{{Kind::Removed, 0, {}}}));
    EXPECT_EQ(stream.With([](auto& s) { return s.closed; }), 1);
    EXPECT_FALSE(manager->IsOpen(0));

    PostFromAnotherThread(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    ASSERT_TRUE(PumpUntilReports(1));
    EXPECT_EQ(factory.Take(), (std::vector<CFactoryRecorder::Report>{{Kind::Arrived, 0, {}}}));
}

}  // namespace
