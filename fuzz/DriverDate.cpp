// The reader of a driver date: "%m/%d/%Y" at the start of a DriverVer value. A date that it reads
// must be one of the calendar.

#include "drivertools/DriverDate.h"
#include "drivertools/DriverToolsResult.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DriverTools::DriverDate date;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (DriverTools::ParseDriverDate(text, date) == DriverTools::kResultSuccess && !date.ok())
        std::abort();
    return 0;
}
