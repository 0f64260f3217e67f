/*
 * Builds a throwaway driver store for the simulated computer, with a private temporary folder
 * standing for the system root and the INF folder mapped beneath it. Construction creates the
 * folder and, when asked, runs the carried installer at once with this object as its launcher.
 * Destruction deletes the whole tree.
 */
#include "app/demo/DemoDriverStore.h"

#include "app/ChildProcess.h"
#include "app/DriverInstaller.h"
#include "app/PrivateFolder.h"

#include <stdexcept>
#include <system_error>

namespace {

std::filesystem::path CreateRoot()
{
    std::filesystem::path root = ::CreatePrivateFolder(TemporaryFolder(), "lumaro-demo-computer-");
    if (root.empty())
        throw std::runtime_error("no folder for the simulated computer's drivers");
    return root;
}

}  // namespace

CDemoDriverStore::CDemoDriverStore(bool installed)
    : m_root(CreateRoot())
    , m_infFolder(m_root / std::filesystem::path(DriverTools::kSystemInfFolder).relative_path())
{
    if (installed)
        RunCarriedDriverInstaller(kDriverInstallerVersion, *this);
}

CDemoDriverStore::~CDemoDriverStore()
{
    std::error_code ignored;
    // Errors while removing the folder are ignored, so the destructor cannot throw.
    std::filesystem::remove_all(m_root, ignored);
}

std::filesystem::path CDemoDriverStore::CreatePrivateFolder()
{
    return ::CreatePrivateFolder(m_root, "installer-");
}

std::string CDemoDriverStore::RunElevatedAndWait(const std::filesystem::path& installer,
                                                 const std::filesystem::path& workingFolder)
{
    RunAndWait({installer.string(), m_root.string()}, workingFolder);
    return {};
}
