// The manager's driver path on the Windows back-end, under Wine: the older driver's requests are
// answered by the stand-in from the simulated bus; the device's file reads and writes, their
// completion port, the cancel and the events are the system's own, on a named pipe that stands
// for the device's data channel.
#include "tests/usb/DriverPathFixture.h"
#include "tests/usbwin32/WinUsbOverBus.h"
#include "usb/TransferLimits.h"

#include "sim/bus/SimErrors.h"

#include <gtest/gtest.h>

#include <chrono>

namespace Mirlo::Test {
namespace {

class WinUsbDriverPathTest : public DriverPathTest {
protected:
    WinUsbDriverPathTest() : DriverPathTest(CWinUsbOverBus::Make) {}

    CWinUsbStandIn& StandIn() { return static_cast<CWinUsbOverBus&>(*backEnd).StandIn(); }
    size_t OpenFiles() { return StandIn().OpenHandles(); }
};

TEST_F(WinUsbDriverPathTest, QueryAsksTheDriverEverythingAndLetsTheDeviceGo)
{
    ExpectQueriedInFull();
    EXPECT_EQ(OpenFiles(), 0u);
}

TEST_F(WinUsbDriverPathTest, CtrlFramesBothWaysThroughTheCompletionPortAndEventRecords)
{
    ExpectCtrlFramesBothWaysAndEventRecords();
    EXPECT_EQ(OpenFiles(), 0u);
}

TEST_F(WinUsbDriverPathTest, ClosingCancelsTheReadInFlightAndTheDeviceOpensAgain)
{
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    const USB::WakeFrame query;
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE(session);
        manager->OpenPort(slot, stream, true);
        EXPECT_EQ(manager->WriteSync(slot, query.Data(), query.Size()), query.Size());
        ASSERT_TRUE(PumpUntilStream([&](auto& s) { return s.frames.size() == size_t(session); }));
        // The read that waits for the next frame is cancelled; its completion ends the session.
        manager->ClosePort(slot);
        EXPECT_EQ(OpenFiles(), 0u);
    }
    EXPECT_TRUE(stream.With([](auto& s) { return s.errors.empty(); }));
}

// A driver without a cancel routine keeps the read in flight after closing has cancelled it:
// closing gives up on it within its bound and closes the file all the same, so that the device
// opens again; the read's completion, which closing the file brings, reaches no session.
TEST_F(WinUsbDriverPathTest, AReadThatIgnoresItsCancelDoesNotKeepTheDeviceFromOpeningAgain)
{
    using namespace std::chrono_literals;
    const uint8_t slot = PlugOlder();
    ASSERT_TRUE(PumpUntilReports(1));
    manager->OpenPort(slot, stream, true);
    StandIn().IgnoreCancels(true);
    // Nothing then ends the read: the wake frame is lost on its way to the device.
    bus.InjectFault(port, USB::Platform::SimFault::StartTransfer,
                    USB::Platform::SimErrors::kIoError, 1, CSimDriverInstrument::kBulkOut);
    const auto closing = std::chrono::steady_clock::now();
    manager->ClosePort(slot);
    EXPECT_LT(std::chrono::steady_clock::now() - closing,
              USB::TransferLimits{}.driverBlockingWrite + 700ms);
    EXPECT_EQ(OpenFiles(), 0u);

    StandIn().IgnoreCancels(false);
    manager->OpenPort(slot, stream, true);
    ExpectTheNewSessionAnsweredAlone(slot);
    EXPECT_EQ(OpenFiles(), 0u);
}

TEST_F(WinUsbDriverPathTest, PullingTheDeviceDuringAReadClosesItsStream)
{
    ExpectPullingDuringAReadClosesTheStream();
    EXPECT_EQ(OpenFiles(), 0u);
}

}  // namespace
}  // namespace Mirlo::Test
