/*
 * Gives the portable INF error names their errno values on Linux.
 */
#include "drivertools/InfResult.h"

#include <cerrno>

namespace DriverTools {

const int kInfNoMoreItems = ENODATA;
const int kInfInvalidIndex = EINVAL;
const int kInfNotFound = ENOENT;

}  // namespace DriverTools
