/*
 * Makes the session log folder for this user alone, and each log file in it only under a new name.
 * PrepareFolder makes the folder with mode 0700, then checks through an open descriptor that the
 * effective user owns it and narrows its mode if group or others have any access. Create opens a
 * new file exclusively, without following a link, and wraps it in a stdio stream.
 */
#include "app/SessionLogFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace SessionLogFiles {

bool PrepareFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    // Its error is passed over: if a parent is still missing, mkdir below fails with something
    // other than EEXIST and the folder is refused.
    std::filesystem::create_directories(folder.parent_path(), error);
    if (mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    // Narrowed through the folder itself, so that nothing a link leads to is changed.
    const bool closed =
        fstat(descriptor, &status) == 0 && status.st_uid == geteuid() &&
        ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0 || fchmod(descriptor, S_IRWXU) == 0);
    close(descriptor);
    return closed;
}

NewFile Create(const std::filesystem::path& file)
{
    const int descriptor =
        open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return {nullptr, errno == EEXIST || errno == ELOOP};
    std::FILE* stream = fdopen(descriptor, "w");
    if (stream == nullptr)
        close(descriptor);
    return {stream, false};
}

}  // namespace SessionLogFiles
