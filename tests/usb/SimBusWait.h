#pragma once

#include "usb/platform/USBServices.h"

#include <chrono>
#include <cstddef>
#include <string_view>
#include <thread>

namespace Mirlo::Test {

// Devices attach and leave on the bus's own thread: polls until the class lists that many
// interfaces. False when the limit passed first.
inline bool WaitForInterfaces(USB::Platform::IUSBServices& bus, std::string_view interfaceClass,
                              std::size_t count,
                              std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (bus.EnumerateInterfaces(interfaceClass).paths.size() != count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace Mirlo::Test
