#include "tests/usb/ManagerStress.h"
#include "tests/usbwin32/WinUsbOverBus.h"

#include <gtest/gtest.h>

// The manager's stress on the WinUSB back-end: every transfer an overlapped record completed by
// the stand-in's thread through its event, every pulled instrument failing what it had in flight.

namespace {

using namespace Mirlo::Test;

class WinUsbStressTest : public StressTest {
protected:
    WinUsbStressTest() : StressTest(CWinUsbOverBus::Make) {}
};

TEST_F(WinUsbStressTest, ThousandsOfFramesWhileInstrumentsComeAndGoWithTransfersPending)
{
    TalkWhileInstrumentsComeAndGo(8, 250);
}

}  // namespace
