#pragma once

#include <wx/string.h>

class wxWindow;

// Saves what the screen shows of the window as a PNG file; false when the file cannot be written.
bool SaveScreenshot(const wxWindow& window, const wxString& path);
