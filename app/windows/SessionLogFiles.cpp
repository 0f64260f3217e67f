#include "app/SessionLogFiles.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <system_error>

namespace SessionLogFiles {

// The folder is in the user's own local application data, which others cannot write to; what
// is passed over here is a link or junction in its place.
bool PrepareFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

NewFile Create(const std::filesystem::path& file)
{
    // CREATE_NEW alone would follow a link at the name to where it leads before finding the name
    // taken; with FILE_FLAG_OPEN_REPARSE_POINT the link itself is what is found, and the call
    // fails as for any other file of that name.
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return {nullptr, error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS};
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return {};
    }
    std::FILE* stream = _fdopen(descriptor, "w");
    if (stream == nullptr)
        _close(descriptor);
    return {stream, false};
}

}  // namespace SessionLogFiles
