/*
 * Supplies the installer launcher for Windows. It makes a private folder under the temporary
 * folder for the installer, then starts the installer through the shell with the runas verb and
 * blocks until the installer's process ends. The string it returns is empty on every path.
 */
#include "app/windows/ShellExecuteLauncher.h"

#include "app/PrivateFolder.h"

#include <windows.h>

#include <shellapi.h>

std::filesystem::path CShellExecuteLauncher::CreatePrivateFolder()
{
    return ::CreatePrivateFolder(TemporaryFolder(), "lumaro-driver-");
}

std::string CShellExecuteLauncher::RunElevatedAndWait(const std::filesystem::path& installer,
                                                      const std::filesystem::path& workingFolder)
{
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    // SEE_MASK_NOCLOSEPROCESS makes the shell hand back the process handle that the wait below
    // needs and that must then be closed here.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS;
    execute.hwnd = nullptr;
    execute.lpVerb = L"runas";
    execute.lpFile = installer.c_str();
    execute.lpParameters = L"";
    execute.lpDirectory = workingFolder.c_str();
    execute.nShow = SW_SHOW;
    // Refused consent or a failed start: nothing ran, and the driver check at the next start
    // says so.
    if (!ShellExecuteExW(&execute) || execute.hProcess == nullptr)
        return {};
    // The wait has no time limit, so the calling thread stays blocked for as long as the installer
    // runs.
    WaitForSingleObject(execute.hProcess, INFINITE);
    CloseHandle(execute.hProcess);
    return {};
}
