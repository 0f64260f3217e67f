#pragma once

#include <windows.h>

#include <cstdint>

namespace Mirlo::USB::Platform::Win32Detail {

// The calling thread's last system error, as the seam carries error numbers.
inline int32_t LastError()
{
    return static_cast<int32_t>(GetLastError());
}

}  // namespace Mirlo::USB::Platform::Win32Detail
