/*
 * Test helpers. CTempInfFolder owns a freshly made temporary folder and deletes it with its
 * contents when destroyed. Write stores bytes unchanged, and Install also writes the original-name
 * record. DriverInf builds a minimal INF text with a chosen DriverVer, and StdoutOf returns what a
 * callable prints.
 */
#include "InfFixture.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "drivertools/DriverPackage.h"
#include "drivertools/linux/InfFolder.h"

namespace DriverToolsTest {

CTempInfFolder::CTempInfFolder()
{
    // mkdtemp fills in the XXXXXX inside the buffer itself, which is why the path is read back
    // from pattern after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "drivertools-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
}

CTempInfFolder::~CTempInfFolder()
{
    // The error_code overload keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void CTempInfFolder::Write(const std::string& fileName, std::string_view content) const
{
    // Binary mode writes CR, NUL and other bytes unchanged, which the parser and record cases rely
    // on.
    std::ofstream file(m_path / fileName, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + fileName);
    }
}

void CTempInfFolder::Install(const std::string& fileName, std::string_view content,
                             std::string_view originalName) const
{
    Write(fileName, content);
    // The record is the original name followed by a newline, so the name is its first line.
    Write(DriverTools::CInfFolder::OriginalNameRecordPath(fileName).string(),
          std::string(originalName) + "\n");
}

std::string DriverInf(std::string_view driverVer, bool namesIdentifier)
{
    // When namesIdentifier is false, the all-zero GUID takes the identifier's place, so the copy
    // does not contain the identifier.
    const std::string_view guid = namesIdentifier ? DriverTools::kDriverInterfaceId
                                                  : "{00000000-0000-0000-0000-000000000000}";
    // Uses CRLF line ends and a leading comment line, so every copy built here also exercises
    // both.
    return "; Tevora WinUSB driver package\r\n"
           "[Version]\r\n"
           "Signature = \"$Windows NT$\"\r\n"
           "DriverVer = " +
           std::string(driverVer) +
           "\r\n"
           "\r\n"
           "[Strings]\r\n"
           "DeviceInterfaceGUID = \"" +
           std::string(guid) + "\"\r\n";
}

std::string StdoutOf(const std::function<void()>& run)
{
    // Capturing covers only the call to run, so anything printed before or after it is not
    // returned.
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

}  // namespace DriverToolsTest
