#pragma once

#include <string>

// Loads the catalogs of the window's language: the one asked for, or the desktop's when none
// was. The toolkit's own texts (Yes, No) come from its catalogs in the same language. Returns
// the language that the window speaks; English, with no catalogs loaded, when its catalog is
// missing.
std::string StartTranslations(const std::string& requested);
