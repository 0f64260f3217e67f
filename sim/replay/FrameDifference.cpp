/*
 * Compares a captured frame with the frame the host wrote, byte for byte. When they differ, it
 * writes a report for a person: the first differing offset, then for each frame its size, its
 * 16-byte header read as four big-endian words, and up to 48 bytes in hex from a shared starting
 * offset.
 */
#include "sim/replay/FrameDifference.h"

#include <algorithm>
#include <cstdio>

namespace Mirlo::USB::Platform {

namespace {

constexpr std::size_t kHeaderSize = 16;
// Enough of a long frame to see where it is; the first difference is shown besides.
constexpr std::size_t kBytesShown = 48;

uint32_t BigEndianAt(std::span<const uint8_t> frame, std::size_t offset)
{
    // The bytes 00 00 01 00 read as 256.
    return static_cast<uint32_t>(frame[offset]) << 24 |
           static_cast<uint32_t>(frame[offset + 1]) << 16 |
           static_cast<uint32_t>(frame[offset + 2]) << 8 | frame[offset + 3];
}

std::string Hex(std::span<const uint8_t> bytes)
{
    std::string text;
    for (const uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x ", byte);
        text += digits;
    }
    // Drops the space after the last byte.
    if (!text.empty())
        text.pop_back();
    return text;
}

std::string Describe(const char* who, std::span<const uint8_t> frame, std::size_t from)
{
    std::string text = std::string(who) + std::to_string(frame.size()) + " bytes";
    if (frame.size() >= kHeaderSize)
        text += ", length " + std::to_string(BigEndianAt(frame, 0)) + ", protocol " +
                std::to_string(BigEndianAt(frame, 4)) + ", version " +
                std::to_string(BigEndianAt(frame, 8)) + ", message " +
                std::to_string(BigEndianAt(frame, 12));
    // The start is clamped, so a frame shorter than the starting offset shows no bytes instead of
    // reading past its end.
    const std::size_t start = std::min(from, frame.size());
    const std::size_t end = std::min(frame.size(), start + kBytesShown);
    text +=
        "\n    from byte " + std::to_string(start) + ": " + Hex(frame.subspan(start, end - start));
    if (end < frame.size())
        text += " ...";
    return text;
}

}  // namespace

bool SameFrame(std::span<const uint8_t> captured, std::span<const uint8_t> written)
{
    return std::ranges::equal(captured, written);
}

std::string DescribeDifference(std::span<const uint8_t> captured, std::span<const uint8_t> written)
{
    // When one frame is a prefix of the other, first is the shorter frame's size; with nothing
    // captured, first is 0.
    const auto [at, ignored] = std::ranges::mismatch(captured, written);
    // A first difference at byte 100 starts both hex dumps at 96, a 16-byte row boundary. A
    // difference at byte 20 starts them at 0, together with the headers.
    const auto first = static_cast<std::size_t>(at - captured.begin());
    // Show the header, or the bytes around the difference when it lies further on.
    const std::size_t from = first < kBytesShown ? 0 : first - first % 16;
    return "first difference at byte " + std::to_string(first) + "\n" +
           Describe("  captured: ", captured, from) + "\n" +
           Describe("  host:     ", written, from);
}

}  // namespace Mirlo::USB::Platform
