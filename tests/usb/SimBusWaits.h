#pragma once

#include "usb/platform/EventObject.h"
#include "usb/platform/Transfer.h"
#include "usb/platform/USBServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string_view>
#include <thread>

// Waits of the simulated bus's tests: devices attach and leave, and transfers complete, on the
// bus's own thread. Every wait gives up at its limit, so a test never hangs.
namespace Mirlo::Test {

inline constexpr std::chrono::milliseconds kSimBusLimit = std::chrono::seconds(5);

// Polls until the class lists that many interfaces. False when the limit passed first.
inline bool WaitForInterfaces(USB::Platform::IUSBServices& bus, std::string_view interfaceClass,
                              std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + kSimBusLimit;
    while (bus.EnumerateInterfaces(interfaceClass).paths.size() != count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits for the transfer's event, as a pipe worker does, then collects the outcome (which waits
// on, should the event not come).
inline USB::Platform::TransferResult WaitForCompletion(USB::Platform::CEventObject& event,
                                                       USB::Platform::ITransfer& transfer)
{
    USB::Platform::CEventObject* const events[] = {&event};
    EXPECT_EQ(USB::Platform::WaitForAny(events, kSimBusLimit).status,
              USB::Platform::WaitStatus::Signalled);
    return transfer.GetResult();
}

}  // namespace Mirlo::Test
