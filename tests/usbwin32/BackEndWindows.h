#pragma once

#include <windows.h>

#include <vector>

namespace Mirlo::Test {

// The never-shown windows of the WinUSB back-end in this program that exist now, found among the
// top-level windows by their class.
std::vector<HWND> BackEndWindows();

// Sends the message to each of them, as the system sends its notices; returns how many got it.
size_t SendToBackEndWindows(UINT message, WPARAM wParam, LPARAM lParam = 0);

}  // namespace Mirlo::Test
