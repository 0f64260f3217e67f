#pragma once

#include <string>
#include <string_view>

#include "drivertools/DriverDate.h"
#include "drivertools/DriverToolsResult.h"
#include "drivertools/InfServices.h"

namespace DriverTools {

// Compares the newest installed copy of the driver with the packaged driver, whose date is given
// as "%m/%d/%Y". Returns kResultDriverOlder (older, or no copy installed), kResultDriverCurrent
// (as new or newer) or kResultFailure (after a diagnostic). Reads the INF files of the given
// services.
int CompareDriverDate(std::string_view packagedDate, const IInfServices& inf);

// Raises installed to the newest driver date of an installed copy; 0, or 6 after a diagnostic.
int GetNewestDriverDate(const IInfServices& inf, const std::string& fileName,
                        DriverDate& installed);
// Writes both dates and returns kResultDriverOlder or kResultDriverCurrent; 6 when packagedDate is
// not a date.
int CompareDates(std::string_view infName, std::string_view packagedDate, DriverDate installed);

}  // namespace DriverTools
