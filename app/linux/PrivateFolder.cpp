#include "app/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

std::filesystem::path TemporaryFolder()
{
    // The variables that the standard library looks at, in its order; a relative path is passed
    // over: it names another folder for a program started in another working folder.
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && std::filesystem::path(value).is_absolute())
            return value;
    }
    return "/tmp";
}

std::filesystem::path CreatePrivateFolder(const std::filesystem::path& parent,
                                          const std::string& prefix)
{
    // mkdtemp makes the folder with mode 0700 and a name no one could have taken before.
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

CPrivateFolder::CPrivateFolder(std::filesystem::path path)
    : m_path(std::move(path))
    , m_descriptor(open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
{
    struct stat folder {};
    if (m_descriptor < 0 || fstat(m_descriptor, &folder) != 0 || folder.st_uid != geteuid() ||
        (folder.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (m_descriptor >= 0)
            close(m_descriptor);
        m_descriptor = -1;
    }
}

CPrivateFolder::~CPrivateFolder()
{
    if (!IsHeld())
        return;
    const bool inPlace = IsInPlace();
    close(m_descriptor);
    // What took the folder's place is someone else's: it stays as it is.
    std::error_code ignored;
    if (inPlace)
        std::filesystem::remove_all(m_path, ignored);
}

bool CPrivateFolder::IsHeld() const
{
    return m_descriptor >= 0;
}

bool CPrivateFolder::CreateProgram(const std::string& name, const void* data, std::size_t size)
{
    if (!IsHeld())
        return false;
    const int file =
        openat(m_descriptor, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               S_IRUSR | S_IWUSR);
    if (file < 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t result = write(file, bytes + written, size - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += static_cast<std::size_t>(result);
    }
    // On the file itself, so that nothing another user put at its name is changed.
    const bool runnable = fchmod(file, S_IRWXU) == 0;
    return close(file) == 0 && runnable && written == size;
}

bool CPrivateFolder::IsInPlace() const
{
    struct stat held {
    }, atPath{};
    return IsHeld() && fstat(m_descriptor, &held) == 0 && lstat(m_path.c_str(), &atPath) == 0 &&
           held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
}
