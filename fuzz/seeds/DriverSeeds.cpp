#include "fuzz/seeds/Seeds.h"
#include "testkit/InfFixture.h"

#include <string_view>

namespace Fuzz::Seeds {

namespace {

void SaveText(const std::filesystem::path& corpus, const std::string& target,
              const std::string& name, std::string_view text)
{
    Save(corpus, target, name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

void WriteDriverSeeds(const std::filesystem::path& corpus)
{
    // The DriverVer values of the driver check's tests: the packaged date with its version, a
    // date without one, one-digit month and day.
    const struct {
        const char* name;
        std::string_view driverVer;
    } dates[] = {
        {"packaged", "09/03/2024,4.08.0.0"},
        {"date-only", "08/30/2024"},
        {"short-fields", "1/5/2023,1.0"},
    };
    for (const auto& date : dates) {
        SaveText(corpus, "driver_date", date.name, date.driverVer);
        SaveText(corpus, "driver_inf", date.name, DriverToolsTest::DriverInf(date.driverVer));
    }
    SaveText(corpus, "driver_inf", "without-identifier",
             DriverToolsTest::DriverInf(dates[0].driverVer, false));
}

}  // namespace Fuzz::Seeds
