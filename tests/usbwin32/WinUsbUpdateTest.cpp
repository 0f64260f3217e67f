#include "tests/usbport/UpdateOverUSB.h"
#include "tests/usbwin32/WinUsbOverBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// A whole update as the window wires it - engine, port, stream, factory, manager and its worker
// threads - on the WinUSB back-end, the stand-in carrying its transfers to the simulated Lumaro:
// both reboots included, the bus's device changes reaching the back-end's window as the system's.

namespace {

using namespace Mirlo::Test;

class WinUsbUpdateTest : public UpdateOverUSBTest {
protected:
    WinUsbUpdateTest() : UpdateOverUSBTest(CWinUsbOverBus::Make) {}
};

TEST_F(WinUsbUpdateTest, UpdatesTheInstrumentFromConnectionToVerifiedReboot)
{
    ASSERT_TRUE(Connect());
    EXPECT_EQ(progress.status, "Your current OS is v1.60.");
    window.seen.clear();

    ASSERT_TRUE(Update());

    EXPECT_EQ(progress.messages, kRoadMessages);
    EXPECT_EQ(engine.GetState(), CUpdateEngine::kIdle);
    EXPECT_EQ(app.UpdatesDone(), 1);
    EXPECT_EQ(InstalledOs(), (Sim::FirmwareVersion{166, 2934}));
    EXPECT_TRUE(FlashHead() == package);
    // Into update mode and back: the port closed and opened twice, without an error.
    EXPECT_EQ(window.Count("closed"), 2u);
    EXPECT_EQ(window.Count("opened:Lumaro"), 2u);
    EXPECT_TRUE(std::ranges::none_of(
        window.seen, [](const std::string& entry) { return entry.starts_with("error:"); }));
}

}  // namespace
