#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Lumaro {

// The SHA-256 digest of the bytes, as 64 lower-case hex digits, computed by the system's hash
// service or a well-kept library of it (one implementation per system), never by code of ours.
// Empty, and so equal to no digest, where the build has no such service (the null platform).
std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace Lumaro
