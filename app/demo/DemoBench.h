#pragma once

#include "app/demo/DemoOptions.h"
#include "sim/bus/SimBus.h"
#include "sim/lumaro/Config.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace Mirlo::USB::Platform {
class CSimLumaroDevice;
}  // namespace Mirlo::USB::Platform

// The simulated Lumaro of the demo for a named scenario at the given speed: OS 1.60 build 2900
// with its factory package in flash. None for an unknown scenario.
std::optional<Sim::Config> DemoLumaro(std::string_view scenario, DemoTiming timing);

// What the demo runs on: a simulated USB bus with one simulated Lumaro plugged in.
class CDemoBench {
public:
    explicit CDemoBench(Sim::Config lumaro);
    ~CDemoBench();

    CDemoBench(const CDemoBench&) = delete;
    CDemoBench& operator=(const CDemoBench&) = delete;

    Mirlo::USB::Platform::CSimBus& GetBus() { return m_bus; }
    Mirlo::USB::Platform::CSimLumaroDevice& GetLumaro() { return *m_lumaro; }
    // The bus port the Lumaro is plugged into.
    uint32_t GetPort() const { return m_port; }

private:
    Mirlo::USB::Platform::CSimBus m_bus;
    std::shared_ptr<Mirlo::USB::Platform::CSimLumaroDevice> m_lumaro;
    uint32_t m_port = 0;
};
