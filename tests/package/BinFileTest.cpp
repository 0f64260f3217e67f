/*
 * Checks CBinFile's validity rule and field decoding on a small image that the package builder
 * makes, with its container header cut off. Helpers find a section record's fields by byte offset
 * and return changes to apply. Header changes are sealed again with a fresh header checksum, so
 * that only the rule about the changed field decides. The table applies each change to a fresh
 * image and checks validity and the reported code address; the other tests cover images too short
 * for their header and the decoded fields.
 */
#include "package/BinFile.h"

#include "tests/package/BigEndian.h"
#include "tools/builder/Layout.h"
#include "tools/builder/PackageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using Image = std::vector<uint8_t>;

// Where the fields of section record i sit in an image.
enum Field {
    kTag = 0,
    kOffset = 4,
    kSize = 8,
    kAddress = 12,
    kChecksum = 16,
    kPackedSize = 20,
    kPackedChecksum = 24
};
constexpr size_t Record(int section, Field field)
{
    // Records begin at byte 20, 44 bytes apart, so sixteen of them fill the 724-byte header;
    // CODE's address, for one, sits at 20 + 44 + 12 = 76.
    return 20 + 44 * static_cast<size_t>(section) + field;
}
constexpr int kSram = 0;
constexpr int kCode = 1;
constexpr int kArm0 = 2;
// The address reported when the header yields no single CODE section, as the table's cases show.
constexpr uint32_t kNone = CBinFile::kNoCodeAddress;

// A small image laid out like the carried one: "SRAM" of odd length (so one pad byte follows),
// a compressed "CODE", and "ARM0".
Image SmallImage()
{
    PackageBuilder::ImagePlan plan;
    plan.version = 166;
    plan.build = 2934;
    // Each entry gives tag, size, packed size (0: uncompressed) and address; SRAM's 15 bytes are
    // padded to 16, so CODE starts 16 bytes after the header.
    plan.sections = {
        {"SRAM", 15, 0, 0x80000000},
        {"CODE", 4096, 33, 0xC0000000},
        {"ARM0", 8, 0, 0xFFFF0020},
    };
    const std::vector<uint8_t> package = PackageBuilder::Build({{plan}});
    // The builder wraps images in a container; the reader under test takes the image alone.
    return Image(package.begin() + PackageBuilder::kContainerHeaderSize, package.end());
}

uint32_t Get32(const Image& image, size_t at)
{
    return GetBigEndian(&image[at], 4);
}

void Put32(Image& image, size_t at, uint32_t value)
{
    PutBigEndian(&image[at], value, 4);
}

// A change to a header field that the header checksum covers, sealed again so that only the
// rule about that field can fail.
std::function<void(Image&)> Sealed(std::function<void(Image&)> change)
{
    return [change](Image& image) {
        change(image);
        // Resealing after the change keeps the header checksum right, so a bad checksum cannot
        // mask the rule under test.
        PackageBuilder::SealImageHeader(image.data());
    };
}

std::function<void(Image&)> SetTag(int section, const char (&tag)[5])
{
    // Copies the four characters only, not the literal's terminator.
    return Sealed(
        [section, &tag](Image& image) { std::copy_n(tag, 4, &image[Record(section, kTag)]); });
}

std::function<void(Image&)> Set32(int section, Field field, uint32_t value)
{
    return Sealed([=](Image& image) { Put32(image, Record(section, field), value); });
}

std::function<void(Image&)> Xor32(int section, Field field, uint32_t bits)
{
    return Sealed([=](Image& image) {
        // XOR flips just the chosen bits: 0xFFFF0000 leaves the low 16 bits, which the checks
        // compare, intact.
        Put32(image, Record(section, field), Get32(image, Record(section, field)) ^ bits);
    });
}

std::function<void(Image&)> FlipStoredByte(int section, uint32_t index)
{
    // Not sealed: section bytes lie past the header. The index counts from the section's stored
    // offset, so index 15 of SRAM is its pad byte.
    return [=](Image& image) { image[Get32(image, Record(section, kOffset)) + index] ^= 0x01; };
}

struct ImageCase {
    const char* name;
    std::function<void(Image&)> change;
    bool valid;
    // The planned address of CODE, which a valid image reports.
    uint32_t codeAddress = 0xC0000000;
};

TEST(CBinFile, AppliesTheImageRule)
{
    // Header bytes 8 to 723 are covered by the header checksum; format must be 1; section
    // checksums compare only their low 16 bits, and a pad byte is not summed.
    const ImageCase cases[] = {
        {"as built", [](Image&) {}, true},
        // Bytes 0 to 7 lie outside the header checksum.
        {"erased header", [](Image& i) { std::fill_n(i.begin(), 8, 0xFF); }, false},
        {"version changed", [](Image& i) { PutBigEndian(&i[0], 167, 2); }, true},
        {"build changed", [](Image& i) { PutBigEndian(&i[4], 1, 2); }, true},
        {"reserved byte changed", [](Image& i) { i[3] = 7; }, true},
        {"header byte 8 changed", [](Image& i) { i[8] ^= 0x01; }, false},
        {"header byte 723 changed", [](Image& i) { i[723] ^= 0x01; }, false},
        {"header checksum off by one", [](Image& i) { i[7] ^= 0x01; }, false},
        {"format 2", [](Image& i) { i[2] = 2; }, false},
        {"format 0", [](Image& i) { i[2] = 0; }, false},
        // Exactly one "CODE", compared case included, whose address is not 0xFFFFFFFF.
        {"no CODE", SetTag(kCode, "CODe"), false, kNone},
        {"two CODE", SetTag(kArm0, "CODE"), false, kNone},
        {"section count 0", Sealed([](Image& i) { i[19] = 0; }), false, kNone},
        {"CODE at 0xFFFFFFFF", Set32(kCode, kAddress, 0xFFFFFFFF), false, 0xFFFFFFFF},
        // Tags are printable ASCII, space included.
        {"tag byte 0x1F", SetTag(kArm0, "ARM\x1F"), false},
        {"tag byte 0x7F", SetTag(kArm0, "ARM\x7F"), false},
        {"tag with space and tilde", SetTag(kArm0, "A ~0"), true},
        // A compressed section is summed over packedSize bytes against packedChecksum only.
        {"compressed size and checksum ignored", Sealed([](Image& i) {
             Put32(i, Record(kCode, kSize), 0xFFFFFFFF);
             Put32(i, Record(kCode, kChecksum), 0x12345678);
         }),
         true},
        {"packedChecksum low bits wrong", Xor32(kCode, kPackedChecksum, 0x00000001), false},
        {"packedChecksum high bits wrong", Xor32(kCode, kPackedChecksum, 0xFFFF0000), true},
        {"checksum high bits wrong", Xor32(kSram, kChecksum, 0xFFFF0000), true},
        {"checksum low bits wrong", Xor32(kSram, kChecksum, 0x00008000), false},
        {"stored byte of SRAM changed", FlipStoredByte(kSram, 14), false},
        {"stored byte of CODE changed", FlipStoredByte(kCode, 32), false},
        {"last byte of ARM0 changed", FlipStoredByte(kArm0, 7), false},
        {"pad byte changed", FlipStoredByte(kSram, 15), true},
        // Headers that would lead a reader outside the image.
        {"section count 17", Sealed([](Image& i) { i[19] = 17; }), false, kNone},
        {"section count 255", Sealed([](Image& i) { i[19] = 255; }), false, kNone},
        {"section starts at the end",
         [](Image& i) { Set32(kArm0, kOffset, static_cast<uint32_t>(i.size()))(i); }, false},
        {"section offset wraps 32 bits", Set32(kArm0, kOffset, 0xFFFFFFFC), false},
        {"section size past the end", Set32(kArm0, kSize, 9), false},
        {"uncompressed size 0xFFFFFFFF", Set32(kSram, kSize, 0xFFFFFFFF), false},
        {"packedSize 0xFFFFFFFF", Set32(kCode, kPackedSize, 0xFFFFFFFF), false},
        {"image one byte short", [](Image& i) { i.pop_back(); }, false},
    };
    for (const ImageCase& c : cases) {
        // A fresh image per case, so no change carries into the next.
        Image changed = SmallImage();
        c.change(changed);
        const Image image = changed;  // a copy holds exactly its bytes, so overruns show
        const CBinFile file(image.data(), static_cast<int>(image.size()));
        EXPECT_EQ(file.IsValid(), c.valid) << c.name;
        EXPECT_EQ(file.GetCodeAddress(), c.codeAddress) << c.name;
    }
}

TEST(CBinFile, RefusesAnImageShorterThanItsHeader)
{
    const Image whole = SmallImage();
    // 723 bytes stop one short of the header, 20 just reach the section count, and 1 holds almost
    // nothing.
    for (const int size : {723, 20, 1}) {
        const Image shorter(whole.begin(), whole.begin() + size);
        EXPECT_FALSE(CBinFile(shorter.data(), size).IsValid()) << size << " bytes";
    }
    // A null pointer fails whatever size it claims, and a negative size fails even with real
    // bytes.
    EXPECT_FALSE(CBinFile(nullptr, 0).IsValid());
    EXPECT_FALSE(CBinFile(nullptr, 4096).IsValid());
    EXPECT_FALSE(CBinFile(whole.data(), -1).IsValid());
}

TEST(CBinFile, DecodesTheHeaderFields)
{
    const Image image = SmallImage();
    const CBinFile file(image.data(), static_cast<int>(image.size()));

    EXPECT_EQ(file.GetVersion(), 166);
    EXPECT_EQ(file.GetBuild(), 2934);
    EXPECT_EQ(file.GetFormat(), 1);
    EXPECT_EQ(file.GetSectionCount(), 3);
    // The file keeps the caller's pointer rather than a copy of the bytes.
    EXPECT_EQ(file.GetData(), image.data());

    const CBinSection& code = file.GetSection(kCode);
    EXPECT_TRUE(code.IsCode());
    EXPECT_TRUE(code.IsCompressed());
    // 724 header bytes, then SRAM's 15 bytes and one pad byte.
    EXPECT_EQ(code.offset, 724u + 16u);
    EXPECT_EQ(code.size, 4096u);
    EXPECT_EQ(code.packedSize, 33u);
    // A compressed section's stored size is its packed size; an uncompressed one stores its full
    // size and checksum.
    EXPECT_EQ(code.GetStoredSize(), 33u);
    EXPECT_EQ(code.packedChecksum, Get32(image, Record(kCode, kPackedChecksum)));

    const CBinSection& sram = file.GetSection(kSram);
    EXPECT_FALSE(sram.IsCode());
    EXPECT_FALSE(sram.IsCompressed());
    EXPECT_EQ(sram.GetStoredSize(), 15u);
    EXPECT_EQ(sram.GetStoredChecksum(), sram.checksum);

    // Index 3 is past the three sections, 15 is the last of sixteen slots, 16 lies past them, and
    // -1 is negative; each yields an empty section.
    for (const int index : {3, 15, 16, -1}) {
        const CBinSection& unused = file.GetSection(index);
        EXPECT_EQ(unused.size, 0u) << index;
        EXPECT_EQ(unused.tag, (std::array<uint8_t, 4>{})) << index;
    }
}

}  // namespace
