#include "app/Languages.h"

#include <algorithm>

namespace {

// "zh-Hans-CN.UTF-8@latin" as "zh_Hans_CN".
std::string Normalized(const wxString& name)
{
    std::string code = name.BeforeFirst('.').BeforeFirst('@').utf8_string();
    std::replace(code.begin(), code.end(), '-', '_');
    return code;
}

// The window's language for one preferred language; empty when it speaks none of it.
std::string Spoken(const std::string& code)
{
    const std::string language = code.substr(0, code.find('_'));
    if (language == "zh") {
        // Only Simplified Chinese is translated: Taiwan and Hong Kong write the traditional
        // script, and so does a name that says so.
        const std::string region = code.substr(std::min(code.size(), language.size()));
        const bool traditional =
            region.find("Hant") != std::string::npos || region.find("TW") != std::string::npos ||
            region.find("HK") != std::string::npos || region.find("MO") != std::string::npos;
        return traditional ? std::string() : "zh_CN";
    }
    if (language == "C" || language == "POSIX")
        return kSourceLanguage;
    return IsWindowLanguage(language) ? language : std::string();
}

}  // namespace

bool IsWindowLanguage(std::string_view code)
{
    return code == kSourceLanguage ||
           std::ranges::find(kTranslatedLanguages, code) != std::end(kTranslatedLanguages);
}

std::string WindowLanguageList()
{
    std::string codes = kSourceLanguage;
    for (const char* code : kTranslatedLanguages)
        codes += std::string(", ") + code;
    return codes;
}

std::string ChooseLanguage(const wxVector<wxString>& preferred)
{
    for (const wxString& name : preferred)
        if (std::string spoken = Spoken(Normalized(name)); !spoken.empty())
            return spoken;
    return kSourceLanguage;
}
