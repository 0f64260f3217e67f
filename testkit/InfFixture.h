#pragma once

#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace DriverToolsTest {

// A fresh private folder of INF files for one test, removed with everything in it afterwards.
class CTempInfFolder {
public:
    CTempInfFolder();
    ~CTempInfFolder();
    CTempInfFolder(const CTempInfFolder&) = delete;
    CTempInfFolder& operator=(const CTempInfFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    void Write(const std::string& fileName, std::string_view content) const;
    // An installed copy: the INF file and the record of the name it came with.
    void Install(const std::string& fileName, std::string_view content,
                 std::string_view originalName) const;

private:
    std::filesystem::path m_path;
};

// An INF of the driver package dated driverVer, whose [Strings] name the interface identifier
// unless told otherwise. Its lines: two in [Version], one in [Strings].
std::string DriverInf(std::string_view driverVer, bool namesIdentifier = true);

// The name of a table case for the test's name: its "what", letters and digits kept.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char c : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

// Prints a table case by its "what" when a test of it fails.
template <typename Case>
requires requires(const Case& c)
{
    c.what;
}
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

// What run writes to standard output.
std::string StdoutOf(const std::function<void()>& run);

}  // namespace DriverToolsTest
