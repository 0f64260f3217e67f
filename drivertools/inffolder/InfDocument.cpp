/*
 * Parses INF text into a CInfDocument. Parse strips a UTF-8 byte-order mark and refuses control
 * bytes, then splits the text into physical lines. It cuts each line's comment with
 * WithoutComment, joins backslash continuations and hands each logical line to AddLine. AddLine
 * either starts a section through BeginSection, which maps the lower-cased name to an index in
 * m_sections, or reads the line's key and values with a fresh CLineReader and appends it to the
 * current section. FindSection uses the same lower-cased map, so lookups ignore letter case.
 */
#include "drivertools/inffolder/InfDocument.h"

#include <algorithm>
#include <optional>

#include "drivertools/AsciiCase.h"

namespace DriverTools {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Only bytes below 0x20 are refused, except tab, CR and LF; bytes of 0x80 and up pass, so any
// 8-bit text gets through.
bool IsEightBitText(std::string_view text)
{
    return std::ranges::none_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && c != '\t' && c != '\r' && c != '\n';
    });
}

// The part of a physical line before its comment, or nothing when a quote is left open.
std::optional<std::string_view> WithoutComment(std::string_view line)
{
    // A quote flips the state, so a ; between quotes stays in the text: in a = "x;y" ; c the cut
    // falls at the second ;.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;  // "" inside quotes closes and reopens: the balance is the same
        } else if (line[i] == ';' && !quoted) {
            return line.substr(0, i);
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    return line;
}

// Reads the key and values of one logical line (quotes balanced, comment off, not a header).
class CLineReader {
public:
    // Splits at the first = outside quotes that comes before any comma, and at each comma outside
    // quotes. Example: a = b , "c ""d"" " gives key a and text b,c "d" with the quoted trailing
    // blank kept.
    CInfDocument::Line Read(std::string_view line)
    {
        CInfDocument::Line result;
        bool keyDone = false;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                if (c != '"') {
                    Keep(c);
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    Keep('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
                m_started = true;
            } else if (c == '=' && !keyDone && !m_anyComma) {
                result.key = TakeValue();
                keyDone = true;
            } else if (c == ',') {
                result.text += TakeValue();
                result.text += ',';
                m_anyComma = true;
            } else if (!IsBlank(c) || m_started) {
                m_value += c;
                m_started = true;
                if (!IsBlank(c)) {
                    m_kept = m_value.size();
                }
            }
        }
        // The last value has no comma after it; a line without = gives an empty key and all its
        // values in text.
        result.text += TakeValue();
        return result;
    }

private:
    // A character from inside quotes: never trimmed.
    void Keep(char c)
    {
        m_value += c;
        m_kept = m_value.size();
    }

    // The value read so far without its trailing blanks; starts the next one.
    std::string TakeValue()
    {
        m_value.resize(m_kept);
        std::string value = std::move(m_value);
        m_value.clear();
        m_kept = 0;
        // Resetting m_started makes the next value skip its leading blanks again.
        m_started = false;
        return value;
    }

    std::string m_value;
    std::size_t m_kept = 0;   // length of m_value up to its last character that stays
    bool m_started = false;   // leading blanks of the value are behind
    bool m_anyComma = false;  // an = after a comma is part of a value
};

}  // namespace

// Parsing stops at the first bad line, and only the error is returned, no partial document.
InfResult<CInfDocument> CInfDocument::Parse(std::string_view text)
{
    if (text.starts_with(kUtf8ByteOrderMark)) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    if (!IsEightBitText(text)) {
        return InfError{EILSEQ};
    }
    CInfDocument document;
    std::string logicalLine;
    std::size_t position = 0;
    while (position < text.size()) {
        // The last line may lack its newline: find gives npos, end becomes the text's size and
        // position then passes it, ending the loop.
        const std::size_t end = std::min(text.find('\n', position), text.size());
        const std::optional<std::string_view> content =
            WithoutComment(text.substr(position, end - position));
        position = end + 1;
        if (!content) {
            return InfError{EINVAL};
        }
        // Trim comes before the backslash test, so a backslash followed only by blanks or a
        // comment still continues the line; the pieces are joined without a separator.
        std::string_view piece = Trim(*content);
        const bool continued = piece.ends_with('\\');
        if (continued) {
            piece.remove_suffix(1);
        }
        logicalLine += piece;
        // A continuation on the very last line has nothing to join, so the line is added as it
        // stands.
        if (continued && position < text.size()) {
            continue;
        }
        if (const int error = document.AddLine(logicalLine); error != 0) {
            return InfError{error};
        }
        logicalLine.clear();
    }
    return document;
}

int CInfDocument::AddLine(std::string_view line)
{
    line = Trim(line);
    if (line.empty()) {
        return 0;
    }
    // A header needs ] with only blanks after it, since the comment is already off. [ Version ]
    // names the section Version, while [a]b and [] are refused.
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos || !Trim(line.substr(close + 1)).empty()) {
            return EINVAL;
        }
        const std::string_view name = Trim(line.substr(1, close - 1));
        if (name.empty()) {
            return EINVAL;
        }
        BeginSection(name);
        return 0;
    }
    // Lines before the first header have no section to go into.
    if (!m_current) {
        return EINVAL;
    }
    // A fresh reader for each line, because its flags carry over from value to value within a
    // line.
    m_sections[*m_current].lines.push_back(CLineReader{}.Read(line));
    return 0;
}

void CInfDocument::BeginSection(std::string_view name)
{
    // try_emplace inserts only when the lower-cased name is new, using the next index. A repeat
    // such as [version] after [Version] keeps the first spelling and points m_current back at it,
    // so its lines append there.
    const auto [entry, added] = m_byLowerName.try_emplace(ToLowerAscii(name), m_sections.size());
    if (added) {
        m_sections.push_back(Section{std::string(name), {}});
    }
    m_current = entry->second;
}

const CInfDocument::Section* CInfDocument::FindSection(std::string_view name) const
{
    const auto entry = m_byLowerName.find(ToLowerAscii(name));
    return entry == m_byLowerName.end() ? nullptr : &m_sections[entry->second];
}

}  // namespace DriverTools
