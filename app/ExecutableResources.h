#pragma once

#include "app/Resources.h"

#include <string_view>

namespace Mirlo::Resources {

// The system's own resource section of the running executable: a resource of that id and type
// found, loaded and locked there, as a blob that lasts as long as the process; null when the
// executable has none such, or when the system has no resource section (the build then registers
// the executable's blobs instead). One implementation per system.
const Blob* FindInExecutable(int id, std::string_view type);

}  // namespace Mirlo::Resources
