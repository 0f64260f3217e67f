#pragma once

#include <string_view>

#include "usb/ids/DeviceIds.h"

namespace DriverTools {

// The maker's WinUSB driver package, as its installed copies are recognised.

// The file name of the package's INF; an installed copy keeps it as its original name.
inline constexpr std::string_view kDriverInfName = "tevorawinusb.inf";
// The driver's device-interface class GUID; the INF names it, and the USB layer looks for
// the instrument's interface under it.
inline constexpr std::string_view kDriverInterfaceId = Mirlo::USB::Ids::kWinUsbInterfaceClass;
// Only INF files whose names contain this were installed from a driver package.
inline constexpr std::string_view kInstalledCopyMarker = "oem";
// The [Version] value that holds the driver's date.
inline constexpr std::string_view kDriverVersionKey = "DriverVer";

}  // namespace DriverTools
