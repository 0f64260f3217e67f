#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace DriverTools {

// The date of a driver package (day, month, year). Later dates compare greater.
using DriverDate = std::chrono::year_month_day;

// The installed date before any installed copy is found: older than every driver date.
inline constexpr DriverDate kNoDriverDate{std::chrono::year{1900}, std::chrono::January,
                                          std::chrono::day{1}};

// Reads a driver date written "%m/%d/%Y" (month and day of one or two digits, a four-digit year)
// from the start of text; whatever follows the year is ignored, so a DriverVer value
// "09/03/2024,4.08.0.0" gives 3 September 2024. A date that is not in the calendar (02/30/2024)
// is no date. Returns 0, or 6 after its diagnostic; on failure date is all zero.
int ParseDriverDate(std::string_view text, DriverDate& date);

// "%d-%m-%Y", as the comparison's diagnostic shows dates.
std::string FormatDiagnosticDate(DriverDate date);

}  // namespace DriverTools
