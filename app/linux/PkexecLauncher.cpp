#include "app/linux/PkexecLauncher.h"

#include "app/ChildProcess.h"
#include "app/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace {

// pkexec's own failures: the user was not authorised, or it could not ask (no polkit, no agent
// to ask with). 126, the user's dismissal of the password dialog, is a choice and not told.
constexpr int kElevatorFailed = 127;

// Whether no other user can rename, remove or replace what this user makes in the folder: it is
// this user's or the system's, and others cannot write to it, or only to their own entries
// (the sticky bit of /tmp). Why not, with the folder named as what, in words for the user.
std::string WhyNotAParent(const std::filesystem::path& folder, const std::string& what)
{
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return what + " " + folder.string() + " does not exist";
    const bool ownedSafely = status.st_uid == geteuid() || status.st_uid == 0;
    const bool sharedForWriting =
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0;
    if (!ownedSafely || sharedForWriting)
        return "other users may change " + what + " " + folder.string() +
               ", so its installer could be replaced before it runs";
    return {};
}

struct ParentChoice {
    std::filesystem::path folder;
    std::string whyNone;
};

// The temporary folder, as the user set it, when it is safe to make the installer's folder in;
// else the user's runtime folder.
ParentChoice ChooseParent()
{
    const std::filesystem::path temporary = TemporaryFolder();
    const std::string why = WhyNotAParent(temporary, "the temporary folder");
    if (why.empty())
        return {temporary, {}};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && std::filesystem::path(runtime).is_absolute() &&
        WhyNotAParent(runtime, "the runtime folder").empty())
        return {runtime, {}};
    return {{}, why};
}

}  // namespace

CPkexecLauncher::CPkexecLauncher(std::filesystem::path elevator) : m_elevator(std::move(elevator))
{
}

std::string CPkexecLauncher::WhyCannotElevate() const
{
    if (access(m_elevator.c_str(), X_OK) != 0)
        return "The USB driver cannot be installed: " + m_elevator.string() +
               ", which asks for an administrator's password, is missing.\n\n"
               "Please install the Debian package \"pkexec\", then start this program again.";
    if (const ParentChoice parent = ChooseParent(); parent.folder.empty())
        return "The USB driver cannot be installed: " + parent.whyNone +
               ".\n\nPlease set TMPDIR to a folder that only you can change, then start this "
               "program again.";
    return {};
}

std::filesystem::path CPkexecLauncher::CreatePrivateFolder()
{
    const ParentChoice parent = ChooseParent();
    if (parent.folder.empty())
        return {};
    return ::CreatePrivateFolder(parent.folder, "lumaro-driver-");
}

std::string CPkexecLauncher::RunElevatedAndWait(const std::filesystem::path& installer,
                                                const std::filesystem::path& workingFolder)
{
    const int status = RunAndWait({m_elevator.string(), installer.string()}, workingFolder);
    if (status == kElevatorFailed)
        return "The USB driver was not installed: " + m_elevator.string() +
               " could not get an administrator's permission to run its installer.\n\n"
               "Please make sure that the password was right and that polkit runs on this "
               "computer (Debian package \"polkitd\"), then start this program again.";
    if (status < 0)
        return "The USB driver was not installed: " + m_elevator.string() +
               " could not run its installer.\n\nPlease start this program again to try once "
               "more.";
    return {};
}
