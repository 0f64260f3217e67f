#pragma once

#include <wx/string.h>

// A status text as the window shows it: in the language of the loaded catalogs. The update
// reports its texts in English, and those that it makes with a format carry their values; such
// a text is shown in the translation of its format with the same values. A text that no catalog
// knows, such as a cause that the system's USB gave, is shown as it came.
wxString TranslatedStatus(const wxString& text);
