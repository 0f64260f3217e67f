#include "app/linux/PkexecLauncher.h"

#include "app/ChildProcess.h"
#include "app/PrivateFolder.h"

#include <unistd.h>

#include <utility>

CPkexecLauncher::CPkexecLauncher(std::filesystem::path elevator) : m_elevator(std::move(elevator))
{
}

std::string CPkexecLauncher::WhyCannotElevate() const
{
    if (access(m_elevator.c_str(), X_OK) == 0)
        return {};
    return "The USB driver cannot be installed: " + m_elevator.string() +
           ", which asks for an administrator's password, is missing.\n\n"
           "Please install the Debian package \"pkexec\", then start this program again.";
}

std::filesystem::path CPkexecLauncher::CreatePrivateFolder()
{
    return ::CreatePrivateFolder(TemporaryFolder(), "lumaro-driver-");
}

void CPkexecLauncher::RunElevatedAndWait(const std::filesystem::path& installer,
                                         const std::filesystem::path& workingFolder)
{
    // pkexec ends with 126 when the user declines and 127 when authorisation fails: neither is
    // told, as the installer's own result is not.
    RunAndWait({m_elevator.string(), installer.string()}, workingFolder);
}
