#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "drivertools/InfServices.h"

namespace DriverTools {

// A search of one INF file for the lines whose text contains an identifier.
class CInfSearch {
public:
    // Every matching line adds the file's name to results once more, so the number of names
    // added is the number of matching lines.
    CInfSearch(const IInfServices& inf, std::vector<std::string>& results, std::string identifier);

    // Reads every line of every section of the file; a file whose name does not mark it as an
    // installed copy is not read. Returns 0, or 6 after a diagnostic.
    int ScanFile(const std::string& fileName);
    // Reads every line of one section; a line whose text cannot be had is passed over.
    void ScanSection(const IInfFile& file, const std::string& section, const std::string& fileName);

private:
    // The name of the section at index: 0, 3 past the last section, or 6 after a diagnostic.
    static int EnumSection(const IInfFile& file, std::size_t index, std::string& name);

    const IInfServices& m_inf;
    std::vector<std::string>& m_results;
    std::string m_identifier;
};

}  // namespace DriverTools
