#pragma once

#include <cstdint>

namespace Mirlo::USB::Platform {

// The system's error number for an operation that ran out of its time: what a pipe's transfer
// time limit ends a transfer with, on every back-end. One implementation per system.
int32_t TimedOutError();

}  // namespace Mirlo::USB::Platform
