/*
 * Test helpers for INF handling. CTempInfFolder makes a uniquely named temporary folder, writes
 * files and original-name records into it, and removes it recursively on destruction. DriverInf
 * builds a minimal INF text with CRLF line endings. StdoutOf captures what a callable prints
 * through googletest's stdout capture.
 */
#include "testkit/InfFixture.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "drivertools/DriverPackage.h"
#include "drivertools/inffolder/InfFolder.h"

namespace DriverToolsTest {

CTempInfFolder::CTempInfFolder()
{
    // A name no other folder has: create_directory refuses one that exists.
    std::random_device entropy;
    // Up to 100 random names are tried; a name that already exists makes create_directory return
    // false, so the loop tries again.
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("drivertools-" + std::to_string(entropy()));
        if (std::filesystem::create_directory(path))
            m_path = path;
    }
    if (m_path.empty()) {
        throw std::runtime_error("cannot make a temporary folder");
    }
}

CTempInfFolder::~CTempInfFolder()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void CTempInfFolder::Write(const std::string& fileName, std::string_view content) const
{
    // Binary mode writes the content's "\r\n" unchanged instead of translating line endings.
    std::ofstream file(m_path / fileName, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A file that failed to open also leaves the stream failed, so this one check covers both
    // opening and writing.
    if (!file) {
        throw std::runtime_error("cannot write " + fileName);
    }
}

void CTempInfFolder::Install(const std::string& fileName, std::string_view content,
                             std::string_view originalName) const
{
    Write(fileName, content);
    // The record goes at the path CInfFolder derives from the same file name, holding the original
    // name followed by a newline.
    Write(DriverTools::CInfFolder::OriginalNameRecordPath(fileName).string(),
          std::string(originalName) + "\n");
}

std::string DriverInf(std::string_view driverVer, bool namesIdentifier)
{
    const std::string_view guid = namesIdentifier ? DriverTools::kDriverInterfaceId
                                                  : "{00000000-0000-0000-0000-000000000000}";
    // DriverVer is inserted verbatim, so callers pass exactly the text the test expects to read
    // back.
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
    // Capture begins before run, and GetCapturedStdout ends it and returns everything run printed.
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

}  // namespace DriverToolsTest
