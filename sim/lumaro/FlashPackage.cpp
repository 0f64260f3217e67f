/*
 * Builds factory packages on demand and keeps them in a process-wide cache. It also finds which OS
 * version a flash image would boot by opening entry 0 of the package container.
 */
#include "sim/lumaro/FlashPackage.h"

#include "package/BinFile.h"
#include "package/CabFile.h"
#include "tools/builder/PackageBuilder.h"

#include <climits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace Sim {

std::span<const uint8_t> FactoryPackage(FirmwareVersion os)
{
    static std::mutex guard;
    static std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> built;
    const std::lock_guard lock(guard);
    // The cache key is the pair (version, build). The mutex means each key is built once even when
    // several callers ask at once. Entries are never erased, so the returned span stays valid.
    auto [entry, isNew] = built.try_emplace({os.version, os.build});
    if (isNew)
        entry->second = PackageBuilder::Build(PackageBuilder::DefaultPlan(os.version, os.build));
    return entry->second;
}

std::optional<FirmwareVersion> FindOsImage(std::span<const uint8_t> flash)
{
    // The container takes an int size, so larger images are turned away rather than truncated.
    if (flash.size() > INT_MAX)
        return std::nullopt;
    const CCabFile container(flash.data(), static_cast<int>(flash.size()));
    if (!container.IsValid() || container.GetOffset(0) == 0)
        return std::nullopt;
    const uint8_t* image = container.GetEntryData(0);
    if (image == nullptr)
        return std::nullopt;
    const CBinFile os(image, static_cast<int>(container.GetSize(0)));
    if (!os.IsValid())
        return std::nullopt;
    return FirmwareVersion{os.GetVersion(), os.GetBuild()};
}

}  // namespace Sim
