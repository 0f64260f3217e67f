#include "tests/usbport/UpdateOverUSB.h"
#include "tests/usbwin32/WinUsbOverBus.h"

#include <gtest/gtest.h>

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

    ExpectUpdatedAlongTheWholeRoad();
}

}  // namespace
