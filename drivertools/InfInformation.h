#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drivertools/InfResult.h"

namespace DriverTools {

// The information block of an open INF: one entry per INF file in the handle (InfCount of them;
// opening one file gives one). The caller owns it; it needs no open file.
struct InfInformation {
    struct Inf {
        std::string fileName;
        // The file name the INF had before it was installed under its present one.
        InfResult<std::string> originalName;
        // The key and value text of each line of the [Version] section.
        std::vector<std::pair<std::string, std::string>> version;
    };
    std::vector<Inf> infs;

    std::size_t InfCount() const { return infs.size(); }
};

// The original file name of the INF at index.
InfResult<std::string> QueryInfOriginalFileInformation(const InfInformation& info,
                                                       std::size_t index);
// The value of a [Version] key (case-insensitive) of the INF at index.
InfResult<std::string> QueryInfVersionInformation(const InfInformation& info, std::size_t index,
                                                  std::string_view key);

}  // namespace DriverTools
