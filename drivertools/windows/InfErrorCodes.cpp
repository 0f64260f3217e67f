/*
 * Gives the INF error names the system's error codes on Windows, cast to int.
 */
#include "drivertools/InfResult.h"

#include <windows.h>

#include <setupapi.h>

namespace DriverTools {

const int kInfNoMoreItems = ERROR_NO_MORE_ITEMS;
const int kInfInvalidIndex = ERROR_INVALID_PARAMETER;
const int kInfNotFound = static_cast<int>(ERROR_LINE_NOT_FOUND);

}  // namespace DriverTools
