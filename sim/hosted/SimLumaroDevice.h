#pragma once

#include "sim/hosted/SimHostedLumaro.h"

namespace Mirlo::USB::Platform {

// The simulated Lumaro on a port of the simulated bus: one bulk OUT transfer is one frame in, each
// frame it sends is one bulk IN transfer, its descriptors and vendor requests answer control
// transfers, its reboots take it off the bus and back, and once it hangs its bulk OUT pipe takes
// nothing more. Plug it in under the instrument's WinUSB class:
//
//   auto lumaro = std::make_shared<CSimLumaroDevice>(config);
//   const uint32_t port = bus.Plug(lumaro, Ids::kWinUsbInterfaceClass);
//
// The instrument works on the bus thread and its timers run there; look at it through Inspect.
class CSimLumaroDevice final : public CSimHostedLumaro {
public:
    static constexpr uint8_t kInterruptIn = 0x81;
    static constexpr uint8_t kBulkIn = 0x82;
    static constexpr uint8_t kBulkOut = 0x02;

    explicit CSimLumaroDevice(::Sim::Config config = {});

private:
    // ISimDevice
    std::vector<PipeInfo> GetPipes() override;
    std::optional<std::vector<uint8_t>> OnControl(const SetupPacket& setup,
                                                  std::span<const uint8_t> data) override;
    void OnBulkOut(uint8_t pipeId, std::vector<uint8_t> transfer) override;
};

}  // namespace Mirlo::USB::Platform
