#include "system/Sha256.h"

namespace Lumaro {

// No hash service here, and no hash of our own: an empty digest matches no package's, so the
// window reports the package damaged and never offers it to the instrument.
std::string Sha256Hex(std::span<const uint8_t>)
{
    return {};
}

}  // namespace Lumaro
