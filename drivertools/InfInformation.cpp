#include "drivertools/InfInformation.h"

#include <algorithm>

#include "drivertools/AsciiCase.h"

namespace DriverTools {

InfResult<std::string> QueryInfOriginalFileInformation(const InfInformation& info,
                                                       std::size_t index)
{
    if (index >= info.InfCount()) {
        return InfError{kInfInvalidIndex};
    }
    return info.infs[index].originalName;
}

InfResult<std::string> QueryInfVersionInformation(const InfInformation& info, std::size_t index,
                                                  std::string_view key)
{
    if (index >= info.InfCount()) {
        return InfError{kInfInvalidIndex};
    }
    const auto& version = info.infs[index].version;
    const auto entry = std::ranges::find_if(
        version, [key](const auto& line) { return EqualsIgnoreCase(line.first, key); });
    if (entry == version.end()) {
        return InfError{kInfNotFound};
    }
    return entry->second;
}

}  // namespace DriverTools
