#pragma once

#include <functional>
#include <memory>

namespace Mirlo::USB::Platform {
class CSimBus;
class IUSBServices;
}  // namespace Mirlo::USB::Platform

namespace Mirlo::Test {

// What the tests that run the USB machinery on the simulated bus give it as the system's USB
// services: the bus itself when this is empty, or else a back-end whose system calls the bus
// answers, made once the bus is there.
using BackEndOverBus =
    std::function<std::unique_ptr<USB::Platform::IUSBServices>(USB::Platform::CSimBus& bus)>;

}  // namespace Mirlo::Test
