#include <string>

#include <gtest/gtest.h>

#include "drivertools/DriverTools.h"
#include "drivertools/inffolder/InfFolder.h"
#include "testkit/InfFixture.h"

namespace DriverToolsTest {
namespace {

using namespace DriverTools;

// Linux has no debugger output: its copy of each diagnostic goes to standard error.
TEST(CompareDriverDate, DiagnosticsGoToDebuggerOutputToo)
{
    CTempInfFolder folder;
    testing::internal::CaptureStderr();
    const std::string output =
        StdoutOf([&] { CompareDriverDate("09/03/2024", CInfFolder(folder.Path())); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), output);
    EXPECT_EQ(output,
              "Installed version of tevorawinusb.inf: 01-01-1900, Packaged version: 03-09-2024\n");
}

}  // namespace
}  // namespace DriverToolsTest
