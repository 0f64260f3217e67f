/*
 * Answers each request of a system service with nothing to act on. USB listing and opening carry
 * kExplanation as their reason, the driver list fails as not found after a diagnostic line, the
 * launcher makes no folder and returns no error text, and the sleep inhibitor holds nothing. Only
 * the message window does real work, queueing the manager's own messages.
 */
#include "app/null/NullServices.h"

#include "drivertools/Diagnostics.h"
#include "usb/platform/QueuedMessageWindow.h"

using namespace Mirlo::USB::Platform;

InterfaceList CNullUSBServices::EnumerateInterfaces(std::string_view)
{
    // Only the reason is filled in; the list itself stays default-constructed, with no interfaces.
    InterfaceList list;
    list.explanation = kExplanation;
    return list;
}

OpenResult CNullUSBServices::OpenInterface(const std::string&)
{
    OpenResult result;
    result.explanation = kExplanation;
    return result;
}

std::unique_ptr<IMessageWindow> CNullUSBServices::CreateMessageWindow(IMessageSink& sink)
{
    // No broadcast ever comes, but the manager's own messages still reach it.
    return std::make_unique<CQueuedMessageWindow>(sink);
}

DriverTools::InfResult<std::vector<std::string>> CNullInstalledDrivers::GetInfFileList() const
{
    DriverTools::WriteDiagnostic("This build of the updater cannot read the installed drivers\n");
    return DriverTools::InfError{DriverTools::kInfNotFound};
}

DriverTools::InfResult<std::unique_ptr<DriverTools::IInfFile>>
CNullInstalledDrivers::OpenInfFile(const std::string&) const
{
    // The same not-found error, written without a second diagnostic.
    return DriverTools::InfError{DriverTools::kInfNotFound};
}

std::filesystem::path CNullInstallerLauncher::CreatePrivateFolder()
{
    return {};
}

std::string CNullInstallerLauncher::RunElevatedAndWait(const std::filesystem::path&,
                                                       const std::filesystem::path&)
{
    // Empty text means that no failure is reported.
    return {};
}

void CNullSleepInhibitor::Allow(bool) {}
