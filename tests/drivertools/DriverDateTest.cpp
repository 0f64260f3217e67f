/*
 * Checks ParseDriverDate on month/day/year text. Each accepted text must return success, print
 * nothing, and give a date that FormatDiagnosticDate writes day-month-year. Each refused text must
 * return failure, print one diagnostic that quotes the text, and leave the output date equal to
 * DriverDate{}.
 */
#include <string>

#include <gtest/gtest.h>

#include "drivertools/DriverDate.h"
#include "drivertools/DriverToolsResult.h"
#include "testkit/InfFixture.h"

namespace DriverToolsTest {
namespace {

using DriverToolsTest::PrintTo;  // table cases print as their "what"
using namespace DriverTools;

struct DateCase {
    const char* what;
    std::string text;
    std::string date;  // "%d-%m-%Y"; empty when the text is no date
};

// A one- or two-digit month and day, a leading blank and anything after a four-digit year are
// accepted. Refused are dates outside the calendar (including a leap day in a non-leap year), a
// three-digit month, a two-digit year, other separators and empty text.
const DateCase kDateCases[] = {
    {"packaged form", "09/03/2024", "03-09-2024"},
    {"DriverVer with version", "09/03/2024,4.08.0.0", "03-09-2024"},
    {"single digits", "9/3/2024", "03-09-2024"},
    {"leading blank", " 10/01/2024", "01-10-2024"},
    {"leap day", "02/29/2024", "29-02-2024"},
    {"more digits after the year are ignored", "12/31/20245", "31-12-2024"},
    {"not a leap year", "02/29/2023", ""},
    {"day beyond the month", "04/31/2024", ""},
    {"month 13", "13/01/2024", ""},
    {"month 0", "00/10/2024", ""},
    {"day 0", "10/00/2024", ""},
    {"three-digit month", "009/03/2024", ""},
    {"two-digit year", "09/03/24", ""},
    {"other separators", "09-03-2024", ""},
    {"version only", "4.08.0.0", ""},
    {"empty", "", ""},
};

class DriverDateParse : public testing::TestWithParam<DateCase> {};

TEST_P(DriverDateParse, ReadsMonthDayYear)
{
    const DateCase& c = GetParam();
    // The refused branch expects DriverDate{}, so a failed parse has to leave the output at that
    // value whatever kNoDriverDate holds.
    DriverDate date = kNoDriverDate;
    int result = -1;
    const std::string output = StdoutOf([&] { result = ParseDriverDate(c.text, date); });
    if (c.date.empty()) {
        EXPECT_EQ(result, kResultFailure);
        EXPECT_EQ(output, "Unable to format wstring " + c.text + " to date time\n");
        EXPECT_EQ(date, DriverDate{});
    } else {
        EXPECT_EQ(result, kResultSuccess);
        EXPECT_EQ(output, "");
        EXPECT_EQ(FormatDiagnosticDate(date), c.date);
    }
}

INSTANTIATE_TEST_SUITE_P(DriverTools, DriverDateParse, testing::ValuesIn(kDateCases),
                         CaseName<DateCase>);

}  // namespace
}  // namespace DriverToolsTest
