#pragma once

#include "sim/bus/SimBus.h"
#include "sim/hosted/SimLumaroDevice.h"
#include "tests/usb/SimBusWaits.h"
#include "tests/usbwin32/WinUsbStandIn.h"
#include "usb/ids/DeviceIds.h"
#include "usb/platform/win32/WinUsbServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Mirlo::Test {

inline const std::string kInstrumentClass(USB::Ids::kWinUsbInterfaceClass);

// The WinUSB back-end with the stand-in answering for a simulated bus that has the Lumaro on it.
class WinUsbTest : public ::testing::Test {
protected:
    WinUsbTest() { EXPECT_TRUE(WaitForInterfaces(bus, kInstrumentClass, 1)); }
    // Every handle that the back-end took from the system has been given back.
    ~WinUsbTest() override { EXPECT_EQ(standIn.OpenHandles(), 0u); }

    USB::Platform::CSimBus bus;
    CWinUsbStandIn standIn{bus};
    USB::Platform::CWinUsbServices services{CWinUsbStandIn::SetupApi(), CWinUsbStandIn::WinUsb()};
    std::shared_ptr<USB::Platform::CSimLumaroDevice> lumaro =
        std::make_shared<USB::Platform::CSimLumaroDevice>();
    const uint32_t port = bus.Plug(lumaro, kInstrumentClass);
};

}  // namespace Mirlo::Test
