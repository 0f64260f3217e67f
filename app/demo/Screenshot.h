#pragma once

#include <wx/string.h>

class wxWindow;

// Saves the window as it looks now as a PNG file; false when the file cannot be written. The
// picture comes from the window itself: a copy of the screen's root window can come back stale.
bool SaveScreenshot(wxWindow& window, const wxString& path);
