#include "app/ExecutableResources.h"

namespace Mirlo::Resources {

// Executables of this system carry no resource section: the build links each blob in and
// registers it at start-up (EmbedResources.cmake).
const Blob* FindInExecutable(int, std::string_view)
{
    return nullptr;
}

}  // namespace Mirlo::Resources
