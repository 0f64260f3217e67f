/*
 * Runs CompareDriverDate against a temporary folder of INF files and checks both the result code
 * and the exact text it prints to standard output. Each table case writes its INF files into a
 * fresh CTempInfFolder, plus an original-name record beside each file that names one. It then
 * captures stdout while CompareDriverDate reads the folder through CInfFolder. The table covers
 * which copies count as the installed driver, how the two dates compare, and which diagnostic
 * chain each kind of unreadable input produces. The separate tests cover a missing or unlistable
 * folder, the copy of diagnostics on stderr, and the cut of a long diagnostic.
 */
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drivertools/DriverPackage.h"
#include "drivertools/DriverTools.h"
#include "drivertools/inffolder/InfFolder.h"
#include "testkit/InfFixture.h"

namespace DriverToolsTest {
namespace {

using DriverToolsTest::PrintTo;  // table cases print as their "what"
using namespace DriverTools;

// The identifier is held as std::string so it can be concatenated into the expected diagnostics
// below.
const std::string kIdentifier(kDriverInterfaceId);

// Builds the last line CompareDriverDate prints, with both dates written day-month-year. A
// packaged month/day/year therefore appears with its first two fields swapped. The default
// packaged argument matches the packaged text of every case whose output ends with this line.
std::string Compared(const std::string& installed, const std::string& packaged = "03-09-2024")
{
    return "Installed version of tevorawinusb.inf: " + installed +
           ", Packaged version: " + packaged + "\n";
}

struct InfFile {
    std::string name;
    std::string content;
    // With std::nullopt no record file is written. An empty string writes an empty record, and the
    // unreadable-record case depends on that difference.
    std::optional<std::string> originalName;  // the record beside the copy, when there is one
};

struct CompareCase {
    const char* what;
    std::vector<InfFile> files;
    // The packaged text given to CompareDriverDate, the return code expected from it and the exact
    // stdout expected, newlines included.
    std::string packagedDate;
    int result;
    std::string output;
};

// Binary bytes that include NULs. The explicit length of 10 keeps the bytes after the first NUL,
// which the constructor without a length would cut off.
const std::string kBinary("\x7F"
                          "ELF\x02\x01\x01\x00\x00\x00",
                          10);

// Only a copy whose record names the driver's INF with exactly the same letter case is compared,
// and the newest such copy counts whatever its place in the folder. When no copy counts, the
// installed date prints as the lowest date and the result is older. A date equal to or later than
// the packaged one gives current. Each failure prints its own diagnostic, and a failure while
// reading a copy adds the device-ID line after it.
const std::vector<CompareCase> kCompareCases = {
    {"no installed copy", {}, "09/03/2024", kResultDriverOlder, Compared("01-01-1900")},
    {"same date",
     {{"oem1.inf", DriverInf("09/03/2024,4.08.0.0"), "tevorawinusb.inf"}},
     "09/03/2024",
     kResultDriverCurrent,
     Compared("03-09-2024")},
    {"older",
     {{"oem1.inf", DriverInf("08/30/2024,4.07.0.0"), "tevorawinusb.inf"}},
     "09/03/2024",
     kResultDriverOlder,
     Compared("30-08-2024")},
    {"newer",
     {{"oem1.inf", DriverInf("10/01/2024,4.09.0.0"), "tevorawinusb.inf"}},
     "09/03/2024",
     kResultDriverCurrent,
     Compared("01-10-2024")},
    {"two copies count the newer, whichever comes first",
     {{"oem1.inf", DriverInf("05/02/2024"), "tevorawinusb.inf"},
      {"oem2.inf", DriverInf("01/15/2023"), "tevorawinusb.inf"}},
     "09/03/2024",
     kResultDriverOlder,
     Compared("02-05-2024")},
    {"other drivers' copies and the system's own INF files are passed over",
     {{"oem1.inf", DriverInf("10/01/2030"), "otherdriver.inf"},
      {"oem2.inf", DriverInf("10/01/2030"), std::nullopt},
      {"usb.inf", DriverInf("10/01/2030"), std::nullopt}},
     "09/03/2024",
     kResultDriverOlder,
     Compared("01-01-1900")},
    {"original name in other letter case is not the driver",
     {{"oem1.inf", DriverInf("10/01/2030"), "TevoraWinUSB.inf"}},
     "09/03/2024",
     kResultDriverOlder,
     Compared("01-01-1900")},
    {"copy without the identifier is skipped",
     {{"oem7.inf", DriverInf("10/01/2030", false), "tevorawinusb.inf"}},
     "09/03/2024",
     kResultDriverOlder,
     "Identifier " + kIdentifier + " not found in INF file oem7.inf\n" + Compared("01-01-1900")},
    {"files without the marker are never opened: these would fail the check",
     {{"setup.inf", kBinary, std::nullopt},
      {"tevorawinusb.inf", "[Version]\n", "tevorawinusb.inf"},
      {"OEM3.inf", "\"open quote\n", std::nullopt}},
     "09/03/2024",
     kResultDriverOlder,
     Compared("01-01-1900")},
    {"DriverVer that is not a date",
     {{"oem1.inf", DriverInf("4.08.0.0"), "tevorawinusb.inf"}},
     "09/03/2024",
     kResultFailure,
     "Unable to format wstring 4.08.0.0 to date time\n"},
    {"DriverVer that is not in the calendar",
     {{"oem1.inf", DriverInf("02/30/2024,4.08"), "tevorawinusb.inf"}},
     "09/03/2024",
     kResultFailure,
     "Unable to format wstring 02/30/2024,4.08 to date time\n"},
    {"packaged date that is not a date",
     {},
     "2024-09-03",
     kResultFailure,
     "Unable to format wstring 2024-09-03 to date time\n"},
    {"copy without DriverVer",
     {{"oem1.inf", "[Version]\nClass=USBDevice\n[Strings]\nid=" + kIdentifier + "\n",
       "tevorawinusb.inf"}},
     "09/03/2024",
     kResultFailure,
     "Unable to call SetupQueryInfVersionInformation. Error " + std::to_string(kInfNotFound)},
    {"installed copy that is not text",
     {{"oem1.inf", kBinary, std::nullopt}},
     "09/03/2024",
     kResultFailure,
     "Invalid handle value. Error " + std::to_string(EILSEQ) +
         "\nUnable to get device IDs from INF file\n"},
    {"installed copy with an open quote",
     {{"oem1.inf", "[Version]\nDriverVer=\"09/03/2024\n", std::nullopt}},
     "09/03/2024",
     kResultFailure,
     "Invalid handle value. Error " + std::to_string(EINVAL) +
         "\nUnable to get device IDs from INF file\n"},
    {"installed copy too large",
     {{"oem1.inf", "[Version]\n" + std::string(CInfFolder::kMaxInfFileSize, ' '), std::nullopt}},
     "09/03/2024",
     kResultFailure,
     "Invalid handle value. Error " + std::to_string(EFBIG) +
         "\nUnable to get device IDs from INF file\n"},
    {"installed copy without [Version]",
     {{"oem1.inf", "[Strings]\nid=" + kIdentifier + "\n", "tevorawinusb.inf"}},
     "09/03/2024",
     kResultFailure,
     "Requested size is zero from SetupGetInfInformation. Error " + std::to_string(ENOENT) +
         "\nUnable to get device IDs from INF file\n"},
    {"unreadable original-name record",
     {{"oem4.inf", DriverInf("09/03/2024"), ""}},
     "09/03/2024",
     kResultFailure,
     "Unable to retreive original file information from oem4.inf. Error " + std::to_string(EINVAL) +
         "\nUnable to get device IDs from INF file\n"},
};

class CompareDriverDateCases : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareDriverDateCases, ResultAndDiagnostics)
{
    const CompareCase& c = GetParam();
    CTempInfFolder folder;
    // Each record is written at the path CInfFolder itself derives from the copy's name, so the
    // reader finds it where it looks.
    for (const InfFile& file : c.files) {
        folder.Write(file.name, file.content);
        if (file.originalName) {
            folder.Write(CInfFolder::OriginalNameRecordPath(file.name).string(),
                         *file.originalName);
        }
    }
    // Starts at a value that no case expects, so a run in which CompareDriverDate never assigned
    // the result fails the check.
    int result = -1;
    // Everything CompareDriverDate prints is captured and compared as one string, so the order of
    // the lines and their exact wording both matter.
    const std::string output =
        StdoutOf([&] { result = CompareDriverDate(c.packagedDate, CInfFolder(folder.Path())); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(output, c.output);
}

// CaseName names each instance after its case, and the PrintTo brought in above prints a case as
// its what.
INSTANTIATE_TEST_SUITE_P(DriverTools, CompareDriverDateCases, testing::ValuesIn(kCompareCases),
                         CaseName<CompareCase>);

// A subfolder that was never created stands for a machine with no INF folder yet. The comparison
// treats it as no installed copy and returns older, not failure.
TEST(CompareDriverDate, NoInfFolderYetMeansNoDriverInstalled)
{
    CTempInfFolder folder;
    const std::string output = StdoutOf([&] {
        EXPECT_EQ(CompareDriverDate("09/03/2024", CInfFolder(folder.Path() / "inf")),
                  kResultDriverOlder);
    });
    EXPECT_EQ(output, Compared("01-01-1900"));
}

// A regular file in the folder's place cannot be listed, and this fails the check instead of being
// read as an empty folder.
TEST(CompareDriverDate, InfFolderThatCannotBeListedFails)
{
    CTempInfFolder folder;
    folder.Write("inf", "not a folder");
    const std::string output = StdoutOf([&] {
        EXPECT_EQ(CompareDriverDate("09/03/2024", CInfFolder(folder.Path() / "inf")),
                  kResultFailure);
    });
    EXPECT_EQ(output,
              "Failed getting INF file list size\nUnable to get device IDs from INF file\n");
}

// With an empty folder, stderr must receive exactly the same text as stdout, line for line.
TEST(CompareDriverDate, DiagnosticsGoToDebuggerOutputToo)
{
    CTempInfFolder folder;
    testing::internal::CaptureStderr();
    const std::string output =
        StdoutOf([&] { CompareDriverDate("09/03/2024", CInfFolder(folder.Path())); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), output);
    EXPECT_EQ(output, Compared("01-01-1900"));
}

// The 3000-character packaged text fails to parse. The printed diagnostic keeps only its first
// 1023 characters, so the " to date time" tail and the newline are lost.
TEST(CompareDriverDate, LongDiagnosticIsCutAt1023Characters)
{
    const std::string packaged(3000, 'x');
    const std::string output = StdoutOf([&] {
        EXPECT_EQ(CompareDriverDate(packaged, CInfFolder("/nonexistent/drivertools")),
                  kResultFailure);
    });
    EXPECT_EQ(output, ("Unable to format wstring " + packaged).substr(0, 1023));
}

}  // namespace
}  // namespace DriverToolsTest
