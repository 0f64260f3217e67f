/*
 * Saves one "package" seed for each damage the builder knows, each being the small plan built with
 * that damage and named after it.
 */
#include "fuzz/SmallPackage.h"
#include "fuzz/seeds/Seeds.h"
#include "tools/builder/Damage.h"

namespace Fuzz::Seeds {

void WritePackageSeeds(const std::filesystem::path& corpus)
{
    for (const PackageBuilder::DamageName& damage : PackageBuilder::DamageNames())
        Save(corpus, "package", std::string(damage.name),
             PackageBuilder::BuildDamaged(SmallPlan(), damage.damage));
}

}  // namespace Fuzz::Seeds
