#include "app/demo/DemoBench.h"

#include "sim/hosted/SimLumaroDevice.h"
#include "usb/ids/DeviceIds.h"

namespace {

// The computer notices an instrument's departure at its first device scan, a quarter of a
// second after the bus changed: a reboot must keep the instrument away for longer than that.
constexpr uint32_t kInstantOffBusMs = 600;

Sim::Timing TimingFor(DemoTiming timing)
{
    if (timing == DemoTiming::Realistic)
        return Sim::Timing::Realistic();
    Sim::Timing instant = Sim::Timing::Instant();
    instant.offBusMs = kInstantOffBusMs;
    return instant;
}

}  // namespace

std::optional<Sim::Config> DemoLumaro(std::string_view scenario, DemoTiming timing)
{
    std::optional<Sim::Config> config = Sim::ConfigForScenario(scenario);
    if (config) {
        config->os = {160, 2900};
        config->timing = TimingFor(timing);
    }
    return config;
}

CDemoBench::CDemoBench(Sim::Config lumaro)
    : m_lumaro(std::make_shared<Mirlo::USB::Platform::CSimLumaroDevice>(std::move(lumaro)))
    , m_port(m_bus.Plug(m_lumaro, Mirlo::USB::Ids::kWinUsbInterfaceClass))
{
}

CDemoBench::~CDemoBench() = default;
