/*
 * Builds a default Config that carries only the named scenario, so the timing stays at its
 * all-zero Instant values.
 */
#include "sim/lumaro/Config.h"

namespace Sim {

std::optional<Config> ConfigForScenario(std::string_view name)
{
    const NamedScenario* named = FindScenario(name);
    if (named == nullptr)
        return std::nullopt;
    Config config;
    config.scenario = named->scenario;
    return config;
}

}  // namespace Sim
