#pragma once

// Who the updater is and which instrument it serves; built in, never configured.

// The one instrument model this updater serves: the "%s" of every message that names it.
inline constexpr char kModelName[] = "Lumaro";
// The application name and window title, formatted with the model name.
inline constexpr char kTitleFormat[] = "%s OS Update";
inline constexpr char kVendorName[] = "Tevora";

inline constexpr int kReleaseNumber = 111;
inline constexpr int kBuildNumber = 245;
