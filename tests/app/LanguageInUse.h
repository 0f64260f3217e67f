#pragma once

#include "app/Translations.h"

#include <wx/translation.h>

#include <string>

// The window's catalogs, and the toolkit's, in one language for the scope; English after it. They
// are the build's (LUMARO_CATALOG_FOLDER), wherever the tests run from.
class CLanguageInUse {
public:
    explicit CLanguageInUse(const std::string& code)
    {
        static const bool found =
            (wxFileTranslationsLoader::AddCatalogLookupPathPrefix(LUMARO_CATALOG_FOLDER), true);
        (void)found;
        m_language = StartTranslations(code);
    }
    ~CLanguageInUse() { wxTranslations::Set(nullptr); }
    CLanguageInUse(const CLanguageInUse&) = delete;
    CLanguageInUse& operator=(const CLanguageInUse&) = delete;

    const std::string& Language() const { return m_language; }

private:
    std::string m_language;
};
