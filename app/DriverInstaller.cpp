#include "app/DriverInstaller.h"

#include "app/InstallerLauncher.h"
#include "app/PrivateFolder.h"
#include "app/Resources.h"

namespace {

constexpr int kInstallerResourceId = 105;
constexpr char kInstallerResourceType[] = "BIN";

}  // namespace

wxString DriverInstallerFileName(const wxString& version)
{
    return "Tevora USB Driver v" + version + " Setup" + ".exe";
}

std::string RunCarriedDriverInstaller(const wxString& version, IInstallerLauncher& launcher)
{
    namespace Resources = Mirlo::Resources;
    const Resources::ResourceHandle resource =
        Resources::Find(kInstallerResourceId, kInstallerResourceType);
    const void* data = Resources::Lock(Resources::Load(resource));
    if (data == nullptr)
        return {};

    // A fresh folder of this user's, held from here on: no one else can put a program of theirs
    // under the installer's name before it is started with administrator rights.
    CPrivateFolder folder(launcher.CreatePrivateFolder());
    const std::string name = DriverInstallerFileName(version).utf8_string();
    if (!folder.CreateProgram(name, data, Resources::SizeOf(resource)))
        return {};
    if (!folder.IsInPlace())
        return "The USB driver was not installed: the folder " +
               wxString(folder.Path().native()).utf8_string() +
               ", into which its installer was written, was moved or replaced before the "
               "installer could start.\n\nPlease start this program again to install it.";
    return launcher.RunElevatedAndWait(folder.Path() / name, folder.Path());
}
