/*
 * Sends debug text unchanged to an attached debugger through OutputDebugStringA.
 */
#include "drivertools/Diagnostics.h"

#include <windows.h>

namespace DriverTools {

void OutputDebugText(const char* text)
{
    OutputDebugStringA(text);
}

}  // namespace DriverTools
