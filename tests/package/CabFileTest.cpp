/*
 * Tests CCabFile against hand-built packages. Package writes four (offset, size) pairs big-endian
 * into the start of a zeroed buffer, and each test wraps such a buffer in a CCabFile before
 * checking IsValid, the entry accessors or GetEntryData. The cases fix the container rule: at
 * least one entry in use, no two used entries overlapping, and ends computed without 32-bit wrap.
 * They also cover refusing buffers shorter than the header, a null pointer or a negative size, and
 * the bounds that GetEntryData and the index accessors keep.
 */
#include "package/CabFile.h"

#include "tests/package/BigEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using Entries = std::array<std::pair<uint32_t, uint32_t>, 4>;

// An entry with size 0 counts as unused, and so does one with a kFree field. The case {50, 0}
// relies on this as much as kUnused does.
constexpr std::pair<uint32_t, uint32_t> kUnused{0, 0};
constexpr uint32_t kFree = 0xFFFFFFFF;

// A package of exactly size bytes (at least 32) whose header holds the entries.
std::vector<uint8_t> Package(const Entries& entries, size_t size = CCabFile::kHeaderSize)
{
    // Zero-filled, so any byte not written by an entry reads as 0.
    std::vector<uint8_t> bytes(size);
    for (size_t n = 0; n < entries.size(); ++n) {
        // Entry n takes bytes 8n to 8n+7, offset first and size second. For example, entry 3 fills
        // bytes 24 to 31.
        PutBigEndian(&bytes[8 * n], entries[n].first, 4);
        PutBigEndian(&bytes[8 * n + 4], entries[n].second, 4);
    }
    return bytes;
}

struct ContainerCase {
    const char* name;
    Entries entries;
    bool valid;
};

TEST(CCabFile, AppliesTheContainerRule)
{
    // Worked ends: {32, 100} covers bytes 32 to 131. So a next entry at 132 only touches it, while
    // one at 131 overlaps by a byte, and {100, 10} from entry 3 falls inside it.
    const ContainerCase cases[] = {
        {"all (0, 0)", {kUnused, kUnused, kUnused, kUnused}, false},
        {"all offsets free", {{{kFree, 100}, {kFree, 1}, {kFree, 2}, {kFree, 3}}}, false},
        {"all sizes free", {{{32, kFree}, {40, kFree}, {50, kFree}, {60, kFree}}}, false},
        {"one entry", {{{32, 100}, kUnused, kUnused, kUnused}}, true},
        {"only entry 3", {{kUnused, kUnused, kUnused, {32, 100}}}, true},
        {"touching", {{{32, 100}, {132, 50}, kUnused, kUnused}}, true},
        {"overlap by one", {{{32, 100}, {131, 50}, kUnused, kUnused}}, false},
        {"overlap, later entry first", {{{131, 50}, {32, 100}, kUnused, kUnused}}, false},
        {"overlap of entries 0 and 3", {{{32, 100}, kUnused, kUnused, {100, 10}}}, false},
        {"unused entries may overlap", {{{32, 100}, {40, kFree}, {kFree, 20}, {50, 0}}}, true},
        {"entry wholly inside another", {{{32, 100}, {40, 10}, kUnused, kUnused}}, false},
        // 0x80000000 + 0x80000000 wraps to 0 in 32 bits and would hide the overlap.
        {"no 32-bit wrap", {{{0x80000000, 0x80000000}, {0x90000000, 16}, kUnused, kUnused}}, false},
        {"entries beyond the package are not tested",
         {{{4096, 100}, kUnused, kUnused, kUnused}},
         true},
    };
    for (const ContainerCase& c : cases) {
        // Each package is only its 32-byte header, so entries pointing past it still pass IsValid.
        const std::vector<uint8_t> bytes = Package(c.entries);
        EXPECT_EQ(CCabFile(bytes.data(), static_cast<int>(bytes.size())).IsValid(), c.valid)
            << c.name;
    }
}

TEST(CCabFile, RefusesAPackageShorterThanItsHeader)
{
    // The full header is first shown to be valid, so each refusal below comes from the size alone.
    const std::vector<uint8_t> whole = Package({{{32, 100}, kUnused, kUnused, kUnused}});
    ASSERT_TRUE(CCabFile(whole.data(), static_cast<int>(whole.size())).IsValid());

    // Each buffer is exactly as long as the reader is told, so the sanitizer sees any overrun.
    for (const int size : {31, 8, 1}) {
        // Prefixes of the valid package, so the entry bytes present are the same ones that passed
        // above.
        const std::vector<uint8_t> shorter(whole.begin(), whole.begin() + size);
        EXPECT_FALSE(CCabFile(shorter.data(), size).IsValid()) << size << " bytes";
    }
    // A null pointer is refused even when a size is claimed, and a negative size is refused even
    // with real data.
    EXPECT_FALSE(CCabFile(nullptr, 0).IsValid());
    EXPECT_FALSE(CCabFile(nullptr, 4096).IsValid());
    EXPECT_FALSE(CCabFile(whole.data(), -1).IsValid());
}

TEST(CCabFile, GivesEntryFieldsAndOnlyEntriesInsideThePackage)
{
    // A 200-byte package, so an entry ending at 200 fits exactly.
    const std::vector<uint8_t> bytes =
        Package({{{32, 100}, {132, 68}, {0xFFFFFF00, 0x200}, {0x01020304, 0x0A0B0C0D}}}, 200);
    const CCabFile cab(bytes.data(), static_cast<int>(bytes.size()));

    // GetOffset and GetSize return the raw fields even for an entry lying outside the package.
    EXPECT_EQ(cab.GetOffset(3), 0x01020304u);
    EXPECT_EQ(cab.GetSize(3), 0x0A0B0C0Du);
    EXPECT_EQ(cab.GetEntryData(0), bytes.data() + 32);
    EXPECT_EQ(cab.GetEntryData(1), bytes.data() + 132) << "ends at the package's last byte";
    // 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits, and this must still give null rather than a
    // pointer near the start.
    EXPECT_EQ(cab.GetEntryData(2), nullptr) << "wraps past 4 GiB";
    EXPECT_EQ(cab.GetEntryData(3), nullptr) << "past the end";

    // 132 + 69 = 201, one byte past the 200-byte package.
    const std::vector<uint8_t> longer = Package({{{32, 100}, {132, 69}, kUnused, kUnused}}, 200);
    const CCabFile overrun(longer.data(), static_cast<int>(longer.size()));
    EXPECT_EQ(overrun.GetEntryData(1), nullptr) << "one byte past the end";
    EXPECT_EQ(overrun.GetEntryData(2), nullptr) << "not in use";
    EXPECT_FALSE(overrun.IsEntryInUse(2));

    // Indices below 0 or above 3 give zeros, null and false instead of reading outside the four
    // entries.
    for (const int index : {-1, 4}) {
        EXPECT_EQ(cab.GetOffset(index), 0u);
        EXPECT_EQ(cab.GetSize(index), 0u);
        EXPECT_EQ(cab.GetEntryData(index), nullptr);
        EXPECT_FALSE(cab.IsEntryInUse(index));
    }
}

}  // namespace
