/*
 * Chooses the window's language and, unless it is the source language, installs a global
 * wxTranslations whose catalogs come through the system's loader.
 */
#include "app/Translations.h"

#include "app/Languages.h"
#include "app/System.h"

#include <wx/translation.h>
#include <wx/uilocale.h>

#include <memory>

std::string StartTranslations(const std::string& requested)
{
    const std::string language =
        requested.empty() ? ChooseLanguage(wxUILocale::GetPreferredUILanguages()) : requested;
    if (language == kSourceLanguage)
        return language;
    auto translations = std::make_unique<wxTranslations>();
    translations->SetLoader(CreateCatalogLoader().release());
    translations->SetLanguage(language);
    // The catalog added last is searched first: the window's own words ("Done") before the
    // toolkit's.
    translations->AddStdCatalog();
    // Returning here lets the unique_ptr delete the unfinished translations, so none is installed
    // and the window keeps its source texts.
    if (!translations->AddCatalog(kCatalogDomain))
        return kSourceLanguage;
    wxTranslations::Set(translations.release());
    return language;
}
