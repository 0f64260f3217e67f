// The driver check over the Setup API of the system that runs the test (Wine, in the test
// command), with driver packages installed into its INF folder as driver installers install them.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drivertools/DriverPackage.h"
#include "drivertools/DriverTools.h"
#include "drivertools/windows/SetupApiInfServices.h"
#include "testkit/InfFixture.h"
#include "tests/drivertools/windows/SystemInfFolder.h"

namespace DriverToolsTest {
namespace {

using DriverToolsTest::PrintTo;  // table cases print as their "what"
using namespace DriverTools;

// Builds the one line that CompareDriverDate prints, with the packaged date fixed: a DriverVer of
// 08/30/2024 appears as Compared("30-08-2024"), day before month.
std::string Compared(const std::string& installed)
{
    return "Installed version of tevorawinusb.inf: " + installed +
           ", Packaged version: 03-09-2024\n";
}

class SetupApiDriverCheck : public testing::Test {
protected:
    // The check against the packaged driver of 09/03/2024; what it wrote goes to output.
    int Check(const SetupApiFunctions& setupApi = CSystemInfFolder::WindowsSetupApi())
    {
        // The lambda that StdoutOf runs sets result, so the printed text and the return code come
        // from the same call.
        int result = 0;
        output = StdoutOf(
            [&] { result = CompareDriverDate("09/03/2024", CSetupApiInfServices(setupApi)); });
        return result;
    }

    // Installs the driver package's INF dated driverVer; the name of its copy.
    std::string InstallPackage(const std::string& driverVer)
    {
        // The package INF keeps kDriverInfName as its file name, so Install records that name as
        // the copy's original name.
        packages.Write(std::string(kDriverInfName), DriverInf(driverVer));
        return infFolder.Install(packages.Path() / kDriverInfName);
    }

    CSystemInfFolder infFolder;
    CTempInfFolder packages;
    std::string output;
};

TEST_F(SetupApiDriverCheck, FindsTheNewestCopyAndTheOneThatTheCarriedInstallerInstalls)
{
    // With no copy installed, the check reports 01-01-1900 and an older driver; the 2030 file of
    // the same name in the folder is not counted.
    EXPECT_EQ(Check(), kResultDriverOlder);
    EXPECT_EQ(output, Compared("01-01-1900"));

    // A copy dated 08/30/2024 is still older than the packaged 09/03/2024.
    InstallPackage("08/30/2024,4.07.0.0");
    EXPECT_EQ(Check(), kResultDriverOlder);
    EXPECT_EQ(output, Compared("30-08-2024"));

    const std::filesystem::path installer = LUMARO_DRIVER_SETUP;
    // RunInstaller records every copy that appeared while the installer ran, so Copies() grows to
    // two here.
    ASSERT_EQ(infFolder.RunInstaller(installer), 0U);
    ASSERT_EQ(infFolder.Copies().size(), 2U);
    // Of the two copies the newer date wins, so the check now reports the driver as current.
    EXPECT_EQ(Check(), kResultDriverCurrent);
    EXPECT_EQ(output, Compared("03-09-2024"));

    // The installer's copy is of the carried package, and it left no INF file beside itself.
    const auto copy = CSetupApiInfServices(CSystemInfFolder::WindowsSetupApi())
                          .OpenInfFile(infFolder.Copies().back());
    // The copy is opened through the same function table that the check uses.
    ASSERT_TRUE(copy);
    const auto info = (*copy)->GetInfInformation();
    ASSERT_TRUE(info);
    // Index 0 is the opened copy, whose DriverVer must be the carried package's date and version.
    EXPECT_EQ(*QueryInfVersionInformation(*info, 0, "DriverVer"), "09/03/2024,4.08.0.0");
    EXPECT_FALSE(std::filesystem::exists(installer.parent_path() / kDriverInfName));
}

// Failures that the system does not give on demand: a stand-in takes the place of one function.
struct FailureCase {
    const char* what;
    // Edits a copy of the function table before the check runs.
    void (*fail)(SetupApiFunctions&);
    int result;
    // "{copy}" stands for the name of the installed copy.
    std::string output;
};

// Follows the error line in every case that returns kResultFailure except "DriverVer".
const std::string kNoDeviceIds = "Unable to get device IDs from INF file\n";
// 31 is the value of ERROR_GEN_FAILURE, which the "line texts" case sets.
const std::string kLineFailed = "Unable to get required size from SetupGetLineText. Error 31\n";

// "none" replaces nothing: with the current copy installed, the check succeeds, so each later case
// differs from success only by its one failing function.
const std::vector<FailureCase> kFailureCases = {
    {"none", [](SetupApiFunctions&) {}, kResultDriverCurrent, Compared("03-09-2024")},
    {"INF file list",
     [](SetupApiFunctions& api) {
         // The expected text for this case carries no error number.
         api.getInfFileList = [](PCWSTR, DWORD, PWSTR, DWORD, PDWORD) -> BOOL {
             SetLastError(ERROR_ACCESS_DENIED);
             return FALSE;
         };
     },
     kResultFailure, "Failed getting INF file list size\n" + kNoDeviceIds},
    {"opening the copy",
     [](SetupApiFunctions& api) {
         // INVALID_HANDLE_VALUE, not null, is how SetupOpenInfFileW reports failure; 32 is
         // ERROR_SHARING_VIOLATION.
         api.openInfFile = [](PCWSTR, PCWSTR, DWORD, PUINT) -> HINF {
             SetLastError(ERROR_SHARING_VIOLATION);
             return INVALID_HANDLE_VALUE;
         };
     },
     kResultFailure, "Invalid handle value. Error 32\n" + kNoDeviceIds},
    {"size of the information block",
     [](SetupApiFunctions& api) {
         // Fails already at the size query, so the text speaks of the requested size, with 8
         // (ERROR_NOT_ENOUGH_MEMORY).
         api.getInfInformation = [](LPCVOID, DWORD, PSP_INF_INFORMATION, DWORD, PDWORD) -> BOOL {
             SetLastError(ERROR_NOT_ENOUGH_MEMORY);
             return FALSE;
         };
     },
     kResultFailure,
     "Requested size is zero from SetupGetInfInformation. Error 8\n" + kNoDeviceIds},
    {"filling the information block",
     [](SetupApiFunctions& api) {
         // A null buffer marks the size query, which goes to the system, so only the filling call
         // fails; the text is the same as for the size query, and only the number, 122, tells the
         // two steps apart.
         api.getInfInformation = [](LPCVOID inf, DWORD search, PSP_INF_INFORMATION buffer,
                                    DWORD size, PDWORD needed) -> BOOL {
             if (buffer == nullptr) {
                 return SetupGetInfInformationW(inf, search, buffer, size, needed);
             }
             SetLastError(ERROR_INSUFFICIENT_BUFFER);
             return FALSE;
         };
     },
     kResultFailure,
     "Requested size is zero from SetupGetInfInformation. Error 122\n" + kNoDeviceIds},
    {"original name",
     [](SetupApiFunctions& api) {
         // 13 is ERROR_INVALID_DATA; the text names the copy, hence {copy}.
         api.queryInfOriginalFileInformation = [](PSP_INF_INFORMATION, UINT, PSP_ALTPLATFORM_INFO,
                                                  PSP_ORIGINAL_FILE_INFO_W) -> BOOL {
             SetLastError(ERROR_INVALID_DATA);
             return FALSE;
         };
     },
     kResultFailure,
     "Unable to retreive original file information from {copy}. Error 13\n" + kNoDeviceIds},
    {"filling a section name",
     [](SetupApiFunctions& api) {
         // The same split as for the information block: the size query succeeds and filling the
         // name fails.
         api.enumInfSections = [](HINF inf, UINT index, PWSTR buffer, UINT size,
                                  UINT* needed) -> BOOL {
             if (buffer == nullptr) {
                 return SetupEnumInfSectionsW(inf, index, buffer, size, needed);
             }
             SetLastError(ERROR_INSUFFICIENT_BUFFER);
             return FALSE;
         };
     },
     kResultFailure,
     "Failed to get required size from SetupEnumInfSections. Error 122\n" + kNoDeviceIds},
    {"line texts",
     [](SetupApiFunctions& api) {
         // Failing on every call does not end the check: it prints one line per call, three here,
         // then does not find the identifier and reports the date 01-01-1900.
         api.getLineText = [](PINFCONTEXT, HINF, PCWSTR, PCWSTR, PWSTR, DWORD, PDWORD) -> BOOL {
             SetLastError(ERROR_GEN_FAILURE);
             return FALSE;
         };
     },
     kResultDriverOlder,
     kLineFailed + kLineFailed + kLineFailed + "Identifier " + std::string(kDriverInterfaceId) +
         " not found in INF file {copy}\n" + Compared("01-01-1900")},
    {"DriverVer",
     [](SetupApiFunctions& api) {
         // The expected text of this case ends at the error number, 120
         // (ERROR_CALL_NOT_IMPLEMENTED).
         api.queryInfVersionInformation = [](PSP_INF_INFORMATION, UINT, PCWSTR, PWSTR, DWORD,
                                             PDWORD) -> BOOL {
             SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
             return FALSE;
         };
     },
     kResultFailure, "Unable to call SetupQueryInfVersionInformation. Error 120"},
};

class SetupApiFailure : public SetupApiDriverCheck,
                        public testing::WithParamInterface<FailureCase> {};

TEST_P(SetupApiFailure, EndsTheCheckWithTheSystemsErrorNumber)
{
    const FailureCase& c = GetParam();
    // Installs a copy with the packaged date, so only the replaced function can turn the result
    // away from current.
    const std::string copy = InstallPackage("09/03/2024,4.08.0.0");
    // A copy of the shared static table, so a case's change reaches neither WindowsSetupApi nor
    // the other cases.
    SetupApiFunctions setupApi = CSystemInfFolder::WindowsSetupApi();
    c.fail(setupApi);

    EXPECT_EQ(Check(setupApi), c.result);

    std::string expected = c.output;
    // Only the first "{copy}" is replaced (6 is its length), and each expected text holds at most
    // one.
    if (const auto at = expected.find("{copy}"); at != std::string::npos) {
        expected.replace(at, 6, copy);
    }
    EXPECT_EQ(output, expected);
}

INSTANTIATE_TEST_SUITE_P(DriverTools, SetupApiFailure, testing::ValuesIn(kFailureCases),
                         CaseName<FailureCase>);

}  // namespace
}  // namespace DriverToolsTest
