#include "system/Sha256.h"

#include <glib.h>

#include <memory>

namespace Lumaro {

std::string Sha256Hex(std::span<const uint8_t> bytes)
{
    // GLib takes the length as a signed size: feed a larger span in parts.
    const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(
        g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
    constexpr std::size_t kPart = 1u << 30;
    for (std::size_t at = 0; at < bytes.size(); at += kPart) {
        const std::span<const uint8_t> part = bytes.subspan(at, std::min(kPart, bytes.size() - at));
        g_checksum_update(checksum.get(), part.data(), static_cast<gssize>(part.size()));
    }
    return g_checksum_get_string(checksum.get());
}

}  // namespace Lumaro
