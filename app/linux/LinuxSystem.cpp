// The program on Linux: devices through libusb, the driver record in a folder of INF files, the
// installer started through pkexec, and logind's lock against sleep.

#include "app/System.h"
#include "app/linux/LogindSleepInhibitor.h"
#include "app/linux/PkexecLauncher.h"
#include "drivertools/inffolder/InfFolder.h"
#include "usb/platform/libusb/LibusbServices.h"

#include <wx/window.h>

std::unique_ptr<Mirlo::USB::Platform::IUSBServices> CreateSystemUSBServices()
{
    return std::make_unique<Mirlo::USB::Platform::CLibusbServices>();
}

std::unique_ptr<DriverTools::IInfServices> CreateInstalledDrivers()
{
    return std::make_unique<DriverTools::CInfFolder>();
}

std::unique_ptr<IInstallerLauncher> CreateInstallerLauncher()
{
    return std::make_unique<CPkexecLauncher>();
}

std::unique_ptr<ISleepInhibitor> CreateSleepInhibitor(const std::string& who)
{
    return std::make_unique<CLogindSleepInhibitor>(who);
}

void BringToForeground(wxWindow& window)
{
    window.Raise();
}
