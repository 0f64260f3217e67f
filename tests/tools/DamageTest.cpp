/*
 * Checks each damage kind the package builder offers against a validation that repeats the
 * updater's start-up checks in order: the container, then the presence of entry 0, then the OS
 * image inside it. Validate reports the first stage that fails. The first test walks the builder's
 * list of kinds, checks that each name maps back to its kind, damages the default plan and
 * compares the outcome. The second test checks that BuildDamaged throws std::invalid_argument when
 * a plan lacks what a kind needs.
 */
#include "package/BinFile.h"
#include "package/CabFile.h"
#include "tools/builder/Damage.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using PackageBuilder::Damage;

// How far a package gets through the updater's start-up validation.
enum class Outcome {
    ContainerInvalid,
    NoOsImage,
    ImageInvalid,
    Valid
};

Outcome Validate(const std::vector<uint8_t>& package)
{
    const CCabFile cab(package.data(), static_cast<int>(package.size()));
    if (!cab.IsValid())
        return Outcome::ContainerInvalid;
    // An offset of zero or no entry data both count as a missing OS image, before the image itself
    // is read.
    if (cab.GetOffset(0) == 0 || !cab.GetEntryData(0))
        return Outcome::NoOsImage;
    const CBinFile os(cab.GetEntryData(0), static_cast<int>(cab.GetSize(0)));
    return os.IsValid() ? Outcome::Valid : Outcome::ImageInvalid;
}

TEST(Damage, EachKindBreaksWhatItNames)
{
    // Every kind in DamageNames needs a row here; a kind without one stops the loop at the
    // ASSERT_NE below.
    const std::map<Damage, Outcome> expected = {
        {Damage::None, Outcome::Valid},
        {Damage::EmptyContainer, Outcome::ContainerInvalid},
        {Damage::OverlappingEntries, Outcome::ContainerInvalid},
        {Damage::OsEntryAtZero, Outcome::NoOsImage},
        {Damage::ErasedHeader, Outcome::ImageInvalid},
        {Damage::HeaderChecksum, Outcome::ImageInvalid},
        {Damage::Format, Outcome::ImageInvalid},
        {Damage::NoCode, Outcome::ImageInvalid},
        {Damage::TwoCode, Outcome::ImageInvalid},
        {Damage::BadTag, Outcome::ImageInvalid},
        {Damage::SectionChecksum, Outcome::ImageInvalid},
        {Damage::SectionOutsideImage, Outcome::ImageInvalid},
        {Damage::Truncated, Outcome::NoOsImage},
    };
    for (const PackageBuilder::DamageName& kind : PackageBuilder::DamageNames()) {
        ASSERT_EQ(PackageBuilder::FindDamage(kind.name), kind.damage) << kind.name;
        const auto outcome = expected.find(kind.damage);
        ASSERT_NE(outcome, expected.end()) << kind.name << " has no expected outcome";
        EXPECT_EQ(
            Validate(PackageBuilder::BuildDamaged(PackageBuilder::DefaultPlan(), kind.damage)),
            outcome->second)
            << kind.name;
    }
    // An unknown name gives no kind, not a default one.
    EXPECT_EQ(PackageBuilder::FindDamage("no-such-damage"), std::nullopt);
}

TEST(Damage, RefusesAPlanWithoutWhatItNeeds)
{
    PackageBuilder::PackagePlan oneImage = PackageBuilder::DefaultPlan();
    // With one image left, OverlappingEntries has no second entry to overlap.
    oneImage.images.pop_back();
    EXPECT_THROW(PackageBuilder::BuildDamaged(oneImage, Damage::OverlappingEntries),
                 std::invalid_argument);

    PackageBuilder::PackagePlan onlyCode = oneImage;
    // A single CODE section leaves TwoCode nothing to duplicate; an empty plan is refused even for
    // Format.
    onlyCode.images[0].sections = {{"CODE", 64, 0, 0xC0000000}};
    EXPECT_THROW(PackageBuilder::BuildDamaged(onlyCode, Damage::TwoCode), std::invalid_argument);
    EXPECT_THROW(PackageBuilder::BuildDamaged({}, Damage::Format), std::invalid_argument);
}

}  // namespace
