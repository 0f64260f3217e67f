/*
 * Writes debug text to standard error exactly as given, with no newline added.
 */
#include "drivertools/Diagnostics.h"

#include <cstdio>

namespace DriverTools {

void OutputDebugText(const char* text)
{
    std::fputs(text, stderr);
}

}  // namespace DriverTools
