#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivertools/windows/SetupApiFunctions.h"

namespace DriverToolsTest {

// The INF folder of the system that runs the test (Wine's, in the test command), into which a test
// installs driver packages as installers do. Everything that the test installed there is removed
// with it. The folder is the whole system's: one test at a time.
//
// Beside the copies the folder holds a file of the package's INF name, without "oem" in its name,
// which the check must never open (dated 2030, so that it would show if it were). It also makes
// Wine name the copies oem<N>.inf as Windows always does: Wine 8 keeps an INF's own name when no
// file in the folder has it.
class CSystemInfFolder {
public:
    CSystemInfFolder();
    ~CSystemInfFolder();
    CSystemInfFolder(const CSystemInfFolder&) = delete;
    CSystemInfFolder& operator=(const CSystemInfFolder&) = delete;

    // Installs an INF with SetupCopyOEMInfW, as driver installers do; the name of its copy.
    std::string Install(const std::filesystem::path& inf);
    // Runs an installer of the driver package until it ends; its exit code.
    DWORD RunInstaller(const std::filesystem::path& installer);
    // The names of the copies installed so far, in order.
    const std::vector<std::string>& Copies() const { return m_copies; }

    // The Setup API as Windows answers it. Where Wine 8 answers otherwise, a stand-in answers in
    // its place, with the system's own functions:
    // - SetupGetInfFileListW lists nothing for the system's INF folder unless the folder is named:
    //   the stand-in names it.
    // - SetupQueryInfOriginalFileInformationW answers the copy's own name rather than the name it
    //   was installed from: for the copies installed here, the stand-in answers the name of the
    //   file that each was made from.
    // - SetupQueryInfVersionInformationW is not implemented: the stand-in reads the value from the
    //   [Version] section with SetupGetLineTextW.
    static const DriverTools::SetupApiFunctions& WindowsSetupApi();

private:
    void Remember(const std::wstring& copy, const std::wstring& originalName);

    std::vector<std::string> m_copies;
};

}  // namespace DriverToolsTest
