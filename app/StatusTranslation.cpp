#include "app/StatusTranslation.h"

#include "update/StatusFormats.h"

#include <wx/translation.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

// One conversion of a printf format, as the update's formats and their translations write them:
// "%s", "%u", "%llu", "%2$s".
const std::wregex kConversion(L"%(?:([0-9]+)\\$)?[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|L|z|j|t)?"
                              L"([diouxXeEfgGcs%])");

// A pattern that matches what the format makes, with one group per value.
std::wregex PatternOf(const std::wstring& format)
{
    static const std::wregex special(L"[.^$|()\\[\\]{}*+?\\\\]");
    std::wstring pattern;
    auto literal = [&](const std::wstring& text) {
        pattern += std::regex_replace(text, special, L"\\$&");
    };
    std::wsregex_iterator it(format.begin(), format.end(), kConversion), end;
    std::size_t at = 0;
    for (; it != end; ++it) {
        literal(format.substr(at, it->position() - at));
        at = it->position() + it->length();
        const wchar_t type = (*it)[2].str().front();
        pattern += type == L'%'                   ? L"%"
                   : type == L's' || type == L'c' ? L"(.*?)"
                                                  : L"([-+0-9.,a-fA-F]+?)";
    }
    literal(format.substr(at));
    return std::wregex(pattern);
}

// The translated format with the values in the places that it gives them.
std::wstring Filled(const std::wstring& format, const std::vector<std::wstring>& values)
{
    std::wstring text;
    std::wsregex_iterator it(format.begin(), format.end(), kConversion), end;
    std::size_t at = 0;
    std::size_t next = 0;
    for (; it != end; ++it) {
        text += format.substr(at, it->position() - at);
        at = it->position() + it->length();
        if ((*it)[2].str() == L"%") {
            text += L'%';
            continue;
        }
        const std::size_t index = (*it)[1].matched ? std::stoul((*it)[1].str()) - 1 : next++;
        if (index < values.size())
            text += values[index];
    }
    return text + format.substr(at);
}

// The text in the translation of the format that made it; none when the format did not.
std::optional<wxString> Translated(const std::wstring& text, const char* format)
{
    const wxString& translation = wxGetTranslation(format);
    if (translation == format)
        return std::nullopt;
    std::wsmatch match;
    if (!std::regex_match(text, match, PatternOf(wxString(format).ToStdWstring())))
        return std::nullopt;
    std::vector<std::wstring> values;
    for (std::size_t group = 1; group < match.size(); ++group)
        values.push_back(match[group].str());
    return wxString(Filled(translation.ToStdWstring(), values));
}

}  // namespace

wxString TranslatedStatus(const wxString& text)
{
    // Without catalogs the window speaks English, the texts' own language.
    if (!wxTranslations::Get())
        return text;
    if (const wxString& whole = wxGetTranslation(text); whole != text)
        return whole;
    const std::wstring wide = text.ToStdWstring();
    for (const char* format : StatusFormat::kAll)
        if (std::optional<wxString> translated = Translated(wide, format))
            return *translated;
    return text;
}
