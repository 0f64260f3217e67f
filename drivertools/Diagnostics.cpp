/*
 * Formats one diagnostic into a 1,024-byte buffer, cutting longer text, then writes it to standard
 * output, flushed, and to the debugger output.
 */
#include "drivertools/Diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace DriverTools {

void WriteDiagnostic(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fputs(text, stdout);
    std::fflush(stdout);
    OutputDebugText(text);
}

}  // namespace DriverTools
