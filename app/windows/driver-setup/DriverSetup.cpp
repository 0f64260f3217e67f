// The driver installer that the updater carries on Windows, standing in for the maker's own: it
// installs the driver package's INF, which it carries as a resource, into the system's INF folder
// the way driver installers do, where the updater's driver check finds it. It has no window; it
// ends with 0, or with the system's number for what failed.
//
// Usage: "<installer>.exe" [ROOT]
//   ROOT: a folder that stands for the computer's root, for the demo's simulated computer and for
//   tests. The INF then goes into ROOT's INF folder in the form that the updater's own INF folder
//   reader knows (a copy oem<N>.inf with oem<N>.origin naming the package's file), as the Linux
//   installer writes it, and the system's INF folder is left alone.

#include <windows.h>

#include <setupapi.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The INF as the executable carries it; empty when it carries none.
std::string_view CarriedInf()
{
    const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), L"INF");
    const HGLOBAL loaded = resource != nullptr ? LoadResource(nullptr, resource) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return {};
    return {static_cast<const char*>(data), SizeofResource(nullptr, resource)};
}

// The folder that this program was started from, with its separator at the end.
std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return {};
    const std::wstring_view file(path, length);
    return std::wstring(file.substr(0, file.find_last_of(L'\\') + 1));
}

// Writes content as the whole of a new file, or over an old one.
DWORD WriteWholeFile(const std::wstring& path, std::string_view content)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    return error;
}

// The folder given as ROOT, if any.
std::optional<std::filesystem::path> RootArgument()
{
    int count = 0;
    const std::unique_ptr<wchar_t*, decltype(&LocalFree)> arguments(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    if (arguments == nullptr || count < 2)
        return std::nullopt;
    return std::filesystem::path(arguments.get()[1]);
}

// Writes content as the whole of the file through a new file beside it, so that the updater
// never reads half an INF.
DWORD ReplaceWholeFile(const std::filesystem::path& path, std::string_view content)
{
    const std::wstring fresh = path.wstring() + L".new";
    if (const DWORD error = WriteWholeFile(fresh, content); error != ERROR_SUCCESS)
        return error;
    if (!MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileW(fresh.c_str());
        return error;
    }
    return ERROR_SUCCESS;
}

// The copy that an earlier installation of this package made, or the first free oem<N>: the path
// without its extension.
std::filesystem::path CopyIn(const std::filesystem::path& infFolder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(infFolder, error)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".origin" || path.stem().string().rfind("oem", 0) != 0)
            continue;
        std::string original;
        std::getline(std::ifstream(path), original);
        if (original == LUMARO_DRIVER_INF_NAME)
            return fs::path(path).replace_extension();
    }
    for (int n = 0;; ++n) {
        const fs::path copy = infFolder / ("oem" + std::to_string(n));
        if (!fs::exists(fs::path(copy).replace_extension(".inf"), error) &&
            !fs::exists(fs::path(copy).replace_extension(".origin"), error))
            return copy;
    }
}

DWORD InstallUnder(const std::filesystem::path& root, std::string_view inf)
{
    const std::filesystem::path infFolder =
        root / std::filesystem::path(LUMARO_INF_FOLDER).relative_path();
    std::error_code error;
    std::filesystem::create_directories(infFolder, error);
    if (error)
        return ERROR_PATH_NOT_FOUND;
    const std::filesystem::path copy = CopyIn(infFolder);
    if (const DWORD failed = ReplaceWholeFile(copy.wstring() + L".inf", inf);
        failed != ERROR_SUCCESS)
        return failed;
    return ReplaceWholeFile(copy.wstring() + L".origin", LUMARO_DRIVER_INF_NAME "\n");
}

DWORD InstallIntoTheSystem(std::string_view inf)
{
    const std::wstring folder = OwnFolder();
    if (folder.empty())
        return ERROR_BAD_PATHNAME;

    // The copy in the INF folder gets a name that the system chooses (oem<N>.inf) and keeps the
    // name of the file that it was made from as its original name: the package's own name. That
    // file goes beside the installer, in the folder that the updater made for the installer alone.
    const std::wstring source = folder + L"" LUMARO_DRIVER_INF_NAME;
    if (const DWORD error = WriteWholeFile(source, inf); error != ERROR_SUCCESS)
        return error;
    const BOOL copied =
        SetupCopyOEMInfW(source.c_str(), nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr);
    const DWORD error = copied ? ERROR_SUCCESS : GetLastError();
    DeleteFileW(source.c_str());
    return error;
}

DWORD Install()
{
    const std::string_view inf = CarriedInf();
    if (inf.empty())
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    const std::optional<std::filesystem::path> root = RootArgument();
    return root ? InstallUnder(*root, inf) : InstallIntoTheSystem(inf);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return static_cast<int>(Install());
}
