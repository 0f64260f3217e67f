#pragma once

#include <wx/string.h>
#include <wx/vector.h>

#include <string>
#include <string_view>

// The languages that the window speaks. Its texts are written in English; the others come from
// the catalogs of the program's domain, one per language, named by these codes.
inline constexpr char kCatalogDomain[] = "lumaro-update";
inline constexpr char kSourceLanguage[] = "en";
inline constexpr const char* kTranslatedLanguages[] = {"de", "es", "fr", "it", "ja", "zh_CN"};

// Whether the window speaks the language of this code: English or a translated one.
bool IsWindowLanguage(std::string_view code);
// The codes of the languages that the window speaks, for a user: "en, de, ...".
std::string WindowLanguageList();

// The window's language for a user who prefers these languages, most preferred first, as the
// system names them ("de_DE.UTF-8", "de-AT", "zh-Hans-CN"): the first that the window speaks,
// English when it speaks none of them.
std::string ChooseLanguage(const wxVector<wxString>& preferred);
