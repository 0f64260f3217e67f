#include "app/linux/PkexecLauncher.h"

#include "app/linux/ChildProcess.h"

#include <utility>

CPkexecLauncher::CPkexecLauncher(std::filesystem::path elevator) : m_elevator(std::move(elevator))
{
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
