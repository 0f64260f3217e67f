#pragma once

#include "update/Identity.h"

#include <wx/translation.h>

// Who the updater is; built in, never configured.

// The application name and window title, formatted with the model name.
inline constexpr char kTitleFormat[] = wxTRANSLATE("%s OS Update");
inline constexpr char kVendorName[] = "Tevora";
// The maker's brand, which the instrument carries before its model name.
inline constexpr char kBrandName[] = "Kelvra";

inline constexpr int kReleaseNumber = 111;
inline constexpr int kBuildNumber = 245;
