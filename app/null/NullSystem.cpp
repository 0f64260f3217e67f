// The program on a system that it has no back-ends for: it starts, shows its window and says what
// it cannot do.

#include "app/System.h"
#include "app/null/NullServices.h"

#include <wx/translation.h>
#include <wx/window.h>

std::unique_ptr<Mirlo::USB::Platform::IUSBServices> CreateSystemUSBServices()
{
    return std::make_unique<CNullUSBServices>();
}

std::unique_ptr<DriverTools::IInfServices> CreateInstalledDrivers()
{
    return std::make_unique<CNullInstalledDrivers>();
}

std::unique_ptr<IInstallerLauncher> CreateInstallerLauncher()
{
    return std::make_unique<CNullInstallerLauncher>();
}

std::unique_ptr<ISleepInhibitor> CreateSleepInhibitor(const std::string&)
{
    return std::make_unique<CNullSleepInhibitor>();
}

std::filesystem::path SessionLogFolder()
{
    return {};
}

void BringToForeground(wxWindow& window)
{
    window.Raise();
}

std::unique_ptr<wxTranslationsLoader> CreateCatalogLoader()
{
    return std::make_unique<wxFileTranslationsLoader>();
}
