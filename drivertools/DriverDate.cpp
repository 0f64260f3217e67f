/*
 * Parses driver dates written month/day/year and formats dates for diagnostics. ReadDate skips
 * leading blanks and then reads number, slash, number, slash and a four-digit year. It does this
 * through TakeNumber and TakeChar, which remove what they accept from one shared view, and the
 * result must also be a real calendar date. ParseDriverDate adds the diagnostic and the result
 * code.
 */
#include "drivertools/DriverDate.h"

#include <cstdio>
#include <optional>

#include "drivertools/Diagnostics.h"
#include "drivertools/DriverToolsResult.h"

namespace DriverTools {

namespace {

// Reads minDigits to maxDigits decimal digits from the front of text.
std::optional<unsigned> TakeNumber(std::string_view& text, std::size_t minDigits,
                                   std::size_t maxDigits)
{
    // Digits are removed from text only when at least minDigits were read; on failure text is
    // unchanged. For "9/3/2024" with 1 to 2 digits, value becomes 9 and one character is removed.
    unsigned value = 0;
    std::size_t digits = 0;
    while (digits < maxDigits && digits < text.size() && text[digits] >= '0' &&
           text[digits] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[digits] - '0');
        ++digits;
    }
    if (digits < minDigits) {
        return std::nullopt;
    }
    text.remove_prefix(digits);
    return value;
}

bool TakeChar(std::string_view& text, char c)
{
    if (!text.starts_with(c)) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

std::optional<DriverDate> ReadDate(std::string_view text)
{
    while (text.starts_with(' ') || text.starts_with('\t')) {
        text.remove_prefix(1);
    }
    const std::optional<unsigned> month = TakeNumber(text, 1, 2);
    if (!month || !TakeChar(text, '/')) {
        return std::nullopt;
    }
    const std::optional<unsigned> day = TakeNumber(text, 1, 2);
    if (!day || !TakeChar(text, '/')) {
        return std::nullopt;
    }
    // Exactly four digits are needed: "24" fails, while "20245" takes 2024 and leaves "5" unread.
    const std::optional<unsigned> year = TakeNumber(text, 4, 4);
    if (!year) {
        return std::nullopt;
    }
    const DriverDate date{std::chrono::year{static_cast<int>(*year)}, std::chrono::month{*month},
                          std::chrono::day{*day}};
    // Catches values that scanned as numbers but name no day, such as month 13 or day 30 of
    // February.
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}

}  // namespace

int ParseDriverDate(std::string_view text, DriverDate& date)
{
    // Reset first, so a failed parse leaves a value-initialized date rather than the caller's old
    // one.
    date = DriverDate{};
    const std::optional<DriverDate> read = ReadDate(text);
    if (!read) {
        WriteDiagnostic("Unable to format wstring %.*s to date time\n",
                        static_cast<int>(text.size()), text.data());
        return kResultFailure;
    }
    date = *read;
    return kResultSuccess;
}

std::string FormatDiagnosticDate(DriverDate date)
{
    char text[16];
    // Day first and zero-padded: 3 September 2024 prints "03-09-2024". The ten characters fit the
    // 16-byte buffer for four-digit years.
    std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return text;
}

}  // namespace DriverTools
