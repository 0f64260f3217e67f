/*
 * Passes index queries on to the block that the services made, after a bounds check. An index at
 * or past InfCount, including any index on a default block with no INFs, gives kInfInvalidIndex
 * without using the null block pointer.
 */
#include "drivertools/InfInformation.h"

namespace DriverTools {

InfResult<std::string> QueryInfOriginalFileInformation(const InfInformation& info,
                                                       std::size_t index)
{
    if (index >= info.InfCount()) {
        return InfError{kInfInvalidIndex};
    }
    return info.m_block->QueryOriginalFileInformation(index);
}

InfResult<std::string> QueryInfVersionInformation(const InfInformation& info, std::size_t index,
                                                  std::string_view key)
{
    if (index >= info.InfCount()) {
        return InfError{kInfInvalidIndex};
    }
    return info.m_block->QueryVersionInformation(index, key);
}

}  // namespace DriverTools
