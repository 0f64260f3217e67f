#include "app/DriverInstaller.h"

#include "app/InstallerLauncher.h"
#include "app/Resources.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <cstdint>
#include <system_error>

namespace {

constexpr int kInstallerResourceId = 105;
constexpr char kInstallerResourceType[] = "BIN";

// Writes all of the bytes and makes the file runnable by its owner alone; false unless every step
// succeeded, so that a partial installer is never started.
bool WriteInstaller(const std::filesystem::path& path, const void* data, uint32_t size)
{
    // A failure shows nothing: the toolkit would otherwise report it in a box of its own.
    wxLogNull quiet;
    wxFFileOutputStream file(wxString(path.native()), "wb");
    if (!file.IsOk())
        return false;
    const bool written = file.WriteAll(data, size);
    if (!file.Close() || !written)
        return false;
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    return !error;
}

}  // namespace

wxString DriverInstallerFileName(const wxString& version)
{
    return "Tevora USB Driver v" + version + " Setup" + ".exe";
}

void RunCarriedDriverInstaller(const wxString& version, IInstallerLauncher& launcher)
{
    namespace Resources = Mirlo::Resources;
    const Resources::ResourceHandle resource =
        Resources::Find(kInstallerResourceId, kInstallerResourceType);
    const void* data = Resources::Lock(Resources::Load(resource));
    if (data == nullptr)
        return;

    // A fresh folder of this user's: no one else can put a program of theirs under the
    // installer's name before it is started with administrator rights.
    const std::filesystem::path folder = launcher.CreatePrivateFolder();
    if (folder.empty())
        return;
    const std::filesystem::path installer = folder / DriverInstallerFileName(version).utf8_string();
    if (WriteInstaller(installer, data, Resources::SizeOf(resource)))
        launcher.RunElevatedAndWait(installer, folder);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
