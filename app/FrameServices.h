#pragma once

#include "app/Languages.h"
#include "usb/TransferLimits.h"

#include <filesystem>
#include <string>

class IInstallerLauncher;
class ISleepInhibitor;
class IUpdateDoneSink;

namespace DriverTools {
class IInfServices;
}  // namespace DriverTools

namespace Mirlo::USB::Capture {
class CCaptureWriter;
}  // namespace Mirlo::USB::Capture

namespace Mirlo::USB::Platform {
class IUSBServices;
}  // namespace Mirlo::USB::Platform

// What the main window and its machinery are built on, handed to the window when it is made. The
// services belong to the application object and outlive every window.
struct FrameServices {
    Mirlo::USB::Platform::IUSBServices& usb;
    // The driver packages installed on the computer, for the start-up driver check.
    const DriverTools::IInfServices& installedDrivers;
    // What starts the carried driver installer with administrator rights.
    IInstallerLauncher& installerLauncher;
    // Keeps the computer awake while an update runs.
    ISleepInhibitor& sleepInhibitor;
    // The application object, which hears of every verified update from the engine.
    IUpdateDoneSink& updateDone;
    // How long the USB transport waits for a device that takes no data: the product's limits
    // unless a test shortens them.
    Mirlo::USB::TransferLimits usbLimits{};
    // Where the window's run keeps its session log among those of earlier runs; none: it keeps
    // none.
    std::filesystem::path sessionLogFolder{};
    // The capture of the session's USB, which the session log names; none when not asked for.
    Mirlo::USB::Capture::CCaptureWriter* capture = nullptr;
    // The language that the window speaks, which the session log names.
    std::string language = kSourceLanguage;
};
