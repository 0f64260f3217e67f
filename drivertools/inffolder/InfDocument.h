#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drivertools/InfResult.h"

namespace DriverTools {

// The text of an INF file, parsed into its sections and lines.
//
// Understood: [section] headers (a section that appears more than once gathers all its lines
// under its first appearance); lines of "key = values" or of values alone; values separated by
// commas, each trimmed of surrounding blanks; quoted text, inside which "" stands for one quote and
// ; , = are plain characters; ; starting a comment outside quotes; a backslash as the last
// character of a line (once its comment is off) continuing the line on the next one; a UTF-8
// byte-order mark. The file is 8-bit text (ASCII or UTF-8); %key% substitution from [Strings] is
// not done, so a line's text is what the file says.
//
// Refused, with the error code: a NUL or other control character, which means the file is not
// 8-bit text (EILSEQ); a quote still open at the end of a line, a section header without its
// closing bracket, with an empty name or with more than a comment after it, or a line before the
// first section header (EINVAL).
class CInfDocument {
public:
    struct Line {
        std::string key;   // empty for a line of values alone
        std::string text;  // the values, separated by commas, quotes taken off
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    static InfResult<CInfDocument> Parse(std::string_view text);

    // In order of first appearance.
    const std::vector<Section>& Sections() const { return m_sections; }
    // The section of that name, whatever its letter case, or null.
    const Section* FindSection(std::string_view name) const;

private:
    // The logical line (continuations joined, comments off); 0 or an error code.
    int AddLine(std::string_view line);
    void BeginSection(std::string_view name);

    std::vector<Section> m_sections;
    std::unordered_map<std::string, std::size_t> m_byLowerName;
    std::optional<std::size_t> m_current;  // the section being read
};

}  // namespace DriverTools
