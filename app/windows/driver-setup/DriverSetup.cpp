// The driver installer that the updater carries on Windows, standing in for the maker's own: it
// installs the driver package's INF, which it carries as a resource, into the system's INF folder
// the way driver installers do, where the updater's driver check finds it. It has no window; it
// ends with 0, or with the system's number for what failed.

#include <windows.h>

#include <setupapi.h>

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

DWORD Install()
{
    const std::string_view inf = CarriedInf();
    if (inf.empty())
        return ERROR_RESOURCE_DATA_NOT_FOUND;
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

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return static_cast<int>(Install());
}
