/*
 * Computes SHA-256 through Windows CNG. It opens the SHA-256 provider, creates a hash object,
 * feeds the span in chunks, finishes into a 32-byte buffer and hex-encodes it. Any failing status
 * throws std::runtime_error. The unique_ptr guards close the hash and the provider on every exit,
 * throws included.
 */
#include "system/Sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>

namespace Lumaro {

namespace {

void Check(NTSTATUS status, const char* what)
{
    if (!BCRYPT_SUCCESS(status))
        throw std::runtime_error(std::string("SHA-256: ") + what + " failed");
}

}  // namespace

std::string Sha256Hex(std::span<const uint8_t> bytes)
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    Check(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0), "opening");
    const std::unique_ptr<void, void (*)(void*)> closeAlgorithm(
        algorithm, [](void* handle) { BCryptCloseAlgorithmProvider(handle, 0); });
    BCRYPT_HASH_HANDLE hash = nullptr;
    Check(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0), "starting");
    // This guard is declared after closeAlgorithm, so the hash is destroyed before its provider is
    // closed.
    const std::unique_ptr<void, void (*)(void*)> destroyHash(
        hash, [](void* handle) { BCryptDestroyHash(handle); });

    // The length is a 32-bit count: feed a larger span in parts.
    constexpr std::size_t kPart = 1u << 30;
    // An empty span skips the loop, and finishing then yields the digest of no bytes.
    for (std::size_t at = 0; at < bytes.size(); at += kPart) {
        const std::span<const uint8_t> part = bytes.subspan(at, std::min(kPart, bytes.size() - at));
        // The API takes a non-const pointer, hence the const_cast.
        Check(BCryptHashData(hash, const_cast<PUCHAR>(part.data()), static_cast<ULONG>(part.size()),
                             0),
              "hashing");
    }
    std::array<uint8_t, 32> digest{};
    Check(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0), "finishing");

    constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    // Each byte becomes two digits, high nibble first: 0x5A becomes "5a", for 64 characters in
    // all.
    for (const uint8_t byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

}  // namespace Lumaro
