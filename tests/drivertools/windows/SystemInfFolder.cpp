/*
 * Manages the system INF folder for the tests and supplies a Setup API table tuned to it. Install
 * copies an INF in with SetupCopyOEMInfW, and RunInstaller runs an installer process and compares
 * the folder's oem*.inf files before and after to find what it added. Both record each copy in the
 * object's list and, by file name, in the global g_originalNames. QueryInfOriginalFileInformation
 * answers from that map. The destructor removes the copies, their .pnf files and the blocker, and
 * clears the map, so the map only holds entries while one object lives.
 */
#include "SystemInfFolder.h"

#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include "drivertools/DriverPackage.h"
#include "system/windows/Utf8.h"
#include "testkit/InfFixture.h"

namespace DriverToolsTest {

namespace {

namespace fs = std::filesystem;

// The names that the copies installed by the running test were installed from, by copy.
std::map<std::wstring, std::wstring> g_originalNames;

fs::path InfFolder()
{
    // GetSystemWindowsDirectoryW returns 0 on failure and the needed size when the buffer is too
    // small, so both cases throw.
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "GetSystemWindowsDirectoryW");
    }
    return fs::path(windows, windows + length) / "inf";
}

fs::path Blocker()
{
    // The package's INF name, placed directly in the folder.
    return InfFolder() / DriverTools::kDriverInfName;
}

// The copies of driver packages in the INF folder.
std::set<std::wstring> InstalledCopies()
{
    std::set<std::wstring> copies;
    for (const fs::directory_entry& entry : fs::directory_iterator(InfFolder())) {
        const std::wstring name = entry.path().filename().wstring();
        // The blocker has no "oem" prefix and .pnf files have another extension, so neither is
        // counted; the prefix test is case-sensitive.
        if (name.starts_with(L"oem") && entry.path().extension() == ".inf") {
            copies.insert(name);
        }
    }
    return copies;
}

// The file name of the INF at index of an information block; empty if there is none.
std::wstring InfFileName(PSP_INF_INFORMATION info, UINT index)
{
    wchar_t path[MAX_PATH];
    // A failed query, or a path longer than MAX_PATH, gives an empty name.
    if (!SetupQueryInfFileInformationW(info, index, path, MAX_PATH, nullptr)) {
        return {};
    }
    // Only the file name is kept, because g_originalNames is keyed by it.
    return fs::path(path).filename().wstring();
}

BOOL WINAPI GetInfFileList(PCWSTR folder, DWORD style, PWSTR buffer, DWORD size, PDWORD needed)
{
    // Computed on the first call only; a folder that the caller names is passed through unchanged.
    static const std::wstring systemFolder = InfFolder().wstring();
    return SetupGetInfFileListW(folder != nullptr ? folder : systemFolder.c_str(), style, buffer,
                                size, needed);
}

BOOL WINAPI QueryInfOriginalFileInformation(PSP_INF_INFORMATION info, UINT index,
                                            PSP_ALTPLATFORM_INFO platform,
                                            PSP_ORIGINAL_FILE_INFO_W original)
{
    // Copies not installed by this code, or with an empty name, get the system's own answer.
    const auto known = g_originalNames.find(InfFileName(info, index));
    if (known == g_originalNames.end()) {
        return SetupQueryInfOriginalFileInformationW(info, index, platform, original);
    }
    // Copies at most MAX_PATH - 1 characters, leaving room for the terminator.
    const std::size_t length = known->second.copy(original->OriginalInfName, MAX_PATH - 1);
    original->OriginalInfName[length] = L'\0';
    original->OriginalCatalogName[0] = L'\0';
    return TRUE;
}

BOOL WINAPI QueryInfVersionInformation(PSP_INF_INFORMATION info, UINT index, PCWSTR key,
                                       PWSTR buffer, DWORD size, PDWORD needed)
{
    const HINF inf =
        SetupOpenInfFileW(InfFileName(info, index).c_str(), nullptr, INF_STYLE_WIN4, nullptr);
    if (inf == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    // Passing buffer, size and needed straight through keeps the size query with a null buffer
    // working.
    const BOOL found = SetupGetLineTextW(nullptr, inf, L"Version", key, buffer, size, needed);
    // SetupCloseInfFile may change the last error, so it is saved and restored for the caller.
    const DWORD error = GetLastError();
    SetupCloseInfFile(inf);
    SetLastError(error);
    return found;
}

}  // namespace

CSystemInfFolder::CSystemInfFolder()
{
    std::ofstream blocker(Blocker(), std::ios::binary);
    // A later date than any package's, so the check would report it as current if it ever opened
    // it.
    blocker << DriverInf("10/01/2030,9.99.0.0");
    if (!blocker) {
        throw std::runtime_error("cannot write " + Blocker().string());
    }
}

CSystemInfFolder::~CSystemInfFolder()
{
    // Errors are ignored so that cleanup goes on, and never throws, when a file is already gone.
    std::error_code ignored;
    for (const std::string& copy : m_copies) {
        const fs::path path = InfFolder() / copy;
        fs::remove(path, ignored);
        fs::remove(fs::path(path).replace_extension(".pnf"), ignored);
    }
    fs::remove(Blocker(), ignored);
    g_originalNames.clear();
}

std::string CSystemInfFolder::Install(const fs::path& inf)
{
    wchar_t copy[MAX_PATH];
    // SPOST_PATH records the source path; on success, copy holds the full path of the new oem
    // copy.
    if (!SetupCopyOEMInfW(inf.c_str(), nullptr, SPOST_PATH, 0, copy, MAX_PATH, nullptr, nullptr)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "SetupCopyOEMInfW");
    }
    Remember(fs::path(copy).filename().wstring(), inf.filename().wstring());
    return m_copies.back();
}

DWORD CSystemInfFolder::RunInstaller(const fs::path& installer)
{
    // The installer does not report which copy it made, so the folder is listed before and after.
    const std::set<std::wstring> before = InstalledCopies();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The path is quoted so that spaces survive, and CreateProcessW needs a writable command line.
    std::wstring commandLine = L"\"" + installer.wstring() + L"\"";
    if (!CreateProcessW(installer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CreateProcessW");
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // Every new copy is taken as the package's, under its INF name.
    for (const std::wstring& copy : InstalledCopies()) {
        if (!before.contains(copy)) {
            Remember(copy, Lumaro::Windows::FromUtf8(DriverTools::kDriverInfName));
        }
    }
    return exitCode;
}

void CSystemInfFolder::Remember(const std::wstring& copy, const std::wstring& originalName)
{
    g_originalNames[copy] = originalName;
    m_copies.push_back(Lumaro::Windows::ToUtf8(copy));
}

const DriverTools::SetupApiFunctions& CSystemInfFolder::WindowsSetupApi()
{
    // Built once from SystemSetupApi with three members replaced; callers that need changes copy
    // it.
    static const DriverTools::SetupApiFunctions functions = [] {
        DriverTools::SetupApiFunctions windows = DriverTools::SystemSetupApi();
        windows.getInfFileList = GetInfFileList;
        windows.queryInfOriginalFileInformation = QueryInfOriginalFileInformation;
        windows.queryInfVersionInformation = QueryInfVersionInformation;
        return windows;
    }();
    return functions;
}

}  // namespace DriverToolsTest
