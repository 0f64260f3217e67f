#pragma once

namespace DriverTools {

// Writes a diagnostic of the driver check, formatted printf-style into at most 1,023 characters,
// to standard output and to the debugger output.
[[gnu::format(printf, 1, 2)]] void WriteDiagnostic(const char* format, ...);

// The debugger output, from the system's folder: Windows passes the text to an attached debugger
// or debug monitor; Linux has none, so it goes to standard error, where a desktop session's log
// or a developer's terminal shows it.
void OutputDebugText(const char* text);

}  // namespace DriverTools
