#include "app/ImageTransferApp.h"
#include "app/demo/DemoDriverStore.h"
#include "tests/app/GuiTestMain.h"

namespace {

// The updater's application on a computer that has the carried USB driver already, so that no
// driver offer comes between the tests and the window, and whose session logs stay in it. Its USB
// is the system's.
class CAppUnderTest : public CImageTransferApp {
public:
    const DriverTools::IInfServices& GetInstalledDrivers() override
    {
        return m_drivers.GetInstalledDrivers();
    }
    IInstallerLauncher& GetInstallerLauncher() override { return m_drivers; }
    std::filesystem::path GetSessionLogFolder() override { return m_drivers.GetSessionLogFolder(); }

private:
    CDemoDriverStore m_drivers{true};
};

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiTests(argc, argv, [] { return new CAppUnderTest; });
}
