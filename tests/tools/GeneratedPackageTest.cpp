// The package that the build generates for the updater to carry, read two ways: through the
// updater's readers, and field by field straight from its bytes against the carried layout.
#include "package/BinFile.h"
#include "package/CabFile.h"
#include "tests/package/BigEndian.h"
#include "tools/builder/PackageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes& GeneratedPackage()
{
    // Read once, on first use, and shared by every test in the run.
    static const Bytes bytes = [] {
        std::ifstream file(LUMARO_OS_PACKAGE, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// offset is from the image's start; stored is the bytes the image holds, and size is the unpacked
// length, so compressed sections have stored < size (CODE: 3,509,573 against 5,499,504).
struct SectionRow {
    const char* tag;
    uint32_t offset;
    uint32_t stored;
    uint32_t size;
    uint32_t address;
    bool compressed;
};

struct ImageRow {
    uint32_t offset;
    uint32_t size;
    uint16_t version;
    uint16_t build;
    std::array<SectionRow, 3> sections;
};

// The second image's offset plus its size: 3,575,718 + 461,362 = 4,037,080; the first image
// likewise ends where the second begins, 32 + 3,575,686 = 3,575,718.
constexpr uint32_t kPackageSize = 4'037'080;
const ImageRow kImages[] = {
    {32,
     3'575'686,
     166,
     2934,
     {{{"SRAM", 724, 64'640, 64'640, 0x80000000, false},
       {"CODE", 65'364, 3'509'573, 5'499'504, 0xC0000000, true},
       {"ARM0", 3'574'938, 748, 748, 0xFFFF0020, false}}}},
    // Our choice of sizes for the second image, laid out by the same rules.
    {3'575'718,
     461'362,
     52,
     108,
     {{{"SRAM", 724, 16'384, 16'384, 0x80000000, false},
       {"CODE", 17'108, 443'505, 917'504, 0xC0000000, true},
       {"ARM0", 460'614, 748, 748, 0xFFFF0020, false}}}},
};

// Plain byte sum wrapping modulo 2^32; the header check keeps only its low 16 bits.
uint32_t Sum32(const uint8_t* data, uint32_t length)
{
    return std::accumulate(data, data + length, uint32_t{0});
}

TEST(GeneratedPackage, ValidatesThroughTheReaders)
{
    const Bytes& package = GeneratedPackage();
    const CCabFile cab(package.data(), static_cast<int>(package.size()));
    ASSERT_TRUE(cab.IsValid());
    // Entry 0 begins at 32, just past the four 8-byte entries of the container's table.
    ASSERT_EQ(cab.GetOffset(0), 32u);

    const CBinFile os(cab.GetEntryData(0), static_cast<int>(cab.GetSize(0)));
    EXPECT_TRUE(os.IsValid());
    EXPECT_EQ(os.GetVersion(), 166);
    EXPECT_EQ(os.GetBuild(), 2934);
    EXPECT_EQ(os.GetCodeAddress(), 0xC0000000u);

    const CBinFile second(cab.GetEntryData(1), static_cast<int>(cab.GetSize(1)));
    EXPECT_TRUE(second.IsValid());
    EXPECT_EQ(second.GetVersion(), 52);
    EXPECT_EQ(second.GetBuild(), 108);
}

TEST(GeneratedPackage, HoldsTheCarriedLayout)
{
    const Bytes& package = GeneratedPackage();
    ASSERT_EQ(package.size(), kPackageSize);
    const auto u32 = [&package](size_t at) { return GetBigEndian(&package[at], 4); };

    // Four table entries of offset and size; those past the two images must be zero.
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE("entry " + std::to_string(n));
        EXPECT_EQ(u32(8 * n), n < 2 ? kImages[n].offset : 0);
        EXPECT_EQ(u32(8 * n + 4), n < 2 ? kImages[n].size : 0);
    }
    EXPECT_EQ(kImages[1].offset, kImages[0].offset + kImages[0].size);
    EXPECT_EQ(kImages[1].offset + kImages[1].size, kPackageSize);

    for (const ImageRow& row : kImages) {
        SCOPED_TRACE("image at " + std::to_string(row.offset));
        const uint8_t* image = &package[row.offset];
        EXPECT_EQ(GetBigEndian(image + 0, 2), row.version);
        EXPECT_EQ(image[2], 1) << "format";
        EXPECT_EQ(image[3], 0) << "reserved";
        EXPECT_EQ(GetBigEndian(image + 4, 2), row.build);
        // Covers bytes 8 to 723, everything after the checksum field up to the end of the sixteen
        // 44-byte records (20 + 44 × 16 = 724).
        const uint16_t headerSum = static_cast<uint16_t>(Sum32(image + 8, 716));
        EXPECT_EQ(GetBigEndian(image + 6, 2), static_cast<uint16_t>(~headerSum));
        EXPECT_EQ(Bytes(image + 8, image + 19), (Bytes{0x00, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(image[19], row.sections.size()) << "section count";

        for (size_t i = 0; i < row.sections.size(); ++i) {
            const SectionRow& s = row.sections[i];
            SCOPED_TRACE(s.tag);
            // Records start at byte 20, right after the section count at byte 19.
            const uint8_t* record = image + 20 + 44 * i;
            EXPECT_EQ(std::string(record, record + 4), s.tag);
            EXPECT_EQ(GetBigEndian(record + 4, 4), s.offset);
            EXPECT_EQ(GetBigEndian(record + 8, 4), s.size);
            EXPECT_EQ(GetBigEndian(record + 12, 4), s.address);
            EXPECT_EQ(GetBigEndian(record + 20, 4), s.compressed ? s.stored : 0);
            // The complement of the stored bytes' sum sits at 16 for plain sections and at 24 for
            // compressed ones, with the other field zero; 20 holds the stored length only when
            // compressed.
            const uint32_t complement = ~Sum32(image + s.offset, s.stored);
            EXPECT_EQ(GetBigEndian(record + 16, 4), s.compressed ? 0 : complement) << "checksum";
            EXPECT_EQ(GetBigEndian(record + 24, 4), s.compressed ? complement : 0)
                << "packedChecksum";
            EXPECT_TRUE(std::all_of(record + 28, record + 44, [](uint8_t b) { return b == 0; }));

            const uint32_t end = s.offset + s.stored;
            if (i + 1 < row.sections.size()) {
                // Each section starts at the previous end rounded up to even: the first image's
                // CODE ends at 65,364 + 3,509,573 = 3,574,937, so ARM0 starts at 3,574,938 after a
                // zero pad byte.
                EXPECT_EQ(row.sections[i + 1].offset, end + end % 2)
                    << "next section at an even offset";
                if (end % 2) {
                    EXPECT_EQ(image[end], 0) << "pad byte";
                }
            } else {
                EXPECT_EQ(end, row.size) << "the last section ends the image";
            }
        }
        // Records 3 to 15 are unused and must be zero up to byte 724.
        EXPECT_TRUE(std::all_of(image + 20 + 44 * 3, image + 724, [](uint8_t b) { return b == 0; }))
            << "unused records are zero";
    }
}

TEST(GeneratedPackage, IsWhatTheBuilderMakesEveryTime)
{
    const Bytes built = PackageBuilder::Build(PackageBuilder::DefaultPlan());
    EXPECT_TRUE(built == GeneratedPackage());
    // Building twice must give the same bytes, so the build holds nothing that varies from run to
    // run.
    EXPECT_TRUE(built == PackageBuilder::Build(PackageBuilder::DefaultPlan()));
}

TEST(GeneratedPackage, OtherVersionsChangeOnlyTheirHeaderFields)
{
    // 166 (0x00A6) becomes 513 (0x0201) and 2934 (0x0B76) becomes 17 (0x0011), so both bytes of
    // each field change: package bytes 32, 33 and 36, 37. The header checksum at 38 and 39 stays,
    // since it sums only from byte 8 on.
    const Bytes built = PackageBuilder::Build(PackageBuilder::DefaultPlan(513, 17));
    const CCabFile cab(built.data(), static_cast<int>(built.size()));
    const CBinFile os(cab.GetEntryData(0), static_cast<int>(cab.GetSize(0)));
    EXPECT_TRUE(os.IsValid());
    EXPECT_EQ(os.GetVersion(), 513);
    EXPECT_EQ(os.GetBuild(), 17);

    std::vector<size_t> differing;
    const Bytes& carried = GeneratedPackage();
    // Equal sizes are needed before comparing byte by byte by index.
    ASSERT_EQ(built.size(), carried.size());
    for (size_t i = 0; i < built.size(); ++i)
        if (built[i] != carried[i])
            differing.push_back(i);
    EXPECT_EQ(differing, (std::vector<size_t>{32, 33, 36, 37}))
        << "version and build of the OS image only";
}

}  // namespace
