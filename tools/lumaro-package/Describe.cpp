/*
 * Prints a package as the readers CCabFile and CBinFile see it. DescribePackage builds a CCabFile
 * over the bytes and walks every container entry. It reports unused entries and ones for which
 * GetEntryData gives null, and passes each entry with data to DescribeImage. DescribeImage builds
 * a CBinFile over that slice and prints the header line and a table of the sections. Hex32 and
 * TagText format the values for that output.
 */
#include "tools/lumaro-package/Describe.h"

#include "package/BinFile.h"
#include "package/CabFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace {

const char* Verdict(bool valid)
{
    return valid ? "valid" : "NOT valid";
}

std::string Hex32(uint32_t value)
{
    // Eleven chars hold "0x", eight hex digits and the terminator.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// A tag's bytes as text, with anything unprintable shown as \xNN.
std::string TagText(const CBinSection& section)
{
    std::string text;
    for (const uint8_t c : section.tag) {
        if (c >= 0x20 && c <= 0x7E) {
            text += static_cast<char>(c);
        } else {
            // Five chars hold a backslash, x, two hex digits and the terminator.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

void DescribeImage(std::ostream& out, const uint8_t* data, uint32_t size)
{
    const CBinFile image(data, static_cast<int>(size));
    out << "  image: version " << image.GetVersion() << ", build " << image.GetBuild()
        << ", format " << int{image.GetFormat()} << ", " << int{image.GetSectionCount()}
        << " sections, code address " << Hex32(image.GetCodeAddress()) << ", "
        << Verdict(image.IsValid()) << " (CBinFile)\n";
    // The count is read from the image and can exceed CBinFile::kMaxSections, so the rows stop at
    // that bound; a count of 0 prints no table.
    const int count = std::min<int>(image.GetSectionCount(), CBinFile::kMaxSections);
    if (count == 0)
        return;
    char line[120];
    std::snprintf(line, sizeof line, "    %-8s %10s %10s %10s %10s  %s\n", "tag", "offset",
                  "stored", "size", "address", "compressed");
    out << line;
    for (int i = 0; i < count; ++i) {
        const CBinSection& section = image.GetSection(i);
        std::snprintf(line, sizeof line, "    %-8s %10u %10u %10u %10s  %s\n",
                      TagText(section).c_str(), section.offset, section.GetStoredSize(),
                      section.size, Hex32(section.address).c_str(),
                      section.IsCompressed() ? "yes" : "no");
        out << line;
    }
}

}  // namespace

void DescribePackage(std::ostream& out, const std::vector<uint8_t>& package)
{
    // The readers take the length as an int, so a larger package is only reported and never
    // parsed.
    if (package.size() > INT_MAX) {
        out << "package: " << package.size() << " bytes, too large for the readers\n";
        return;
    }
    const CCabFile cab(package.data(), static_cast<int>(package.size()));
    out << "package: " << package.size() << " bytes, container " << Verdict(cab.IsValid())
        << " (CCabFile)\n";
    for (int n = 0; n < CCabFile::kEntryCount; ++n) {
        out << "entry " << n << ": offset " << cab.GetOffset(n) << ", size " << cab.GetSize(n);
        if (!cab.IsEntryInUse(n)) {
            out << ", not in use\n";
        } else if (const uint8_t* data = cab.GetEntryData(n)) {
            out << "\n";
            DescribeImage(out, data, cab.GetSize(n));
        } else {
            out << ", reaches past the end of the package\n";
        }
    }
}
