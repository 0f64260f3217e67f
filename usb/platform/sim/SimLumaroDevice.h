#pragma once

#include "sim/Config.h"
#include "sim/SimLumaro.h"
#include "sim/Transport.h"
#include "sim/UsbIdentity.h"
#include "usb/platform/sim/SimDevice.h"

#include <functional>
#include <memory>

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
class CSimLumaroDevice final : public ISimDevice,
                               public std::enable_shared_from_this<CSimLumaroDevice>,
                               private ::Sim::IScheduler,
                               private ::Sim::IHostLink {
public:
    static constexpr uint8_t kInterruptIn = 0x81;
    static constexpr uint8_t kBulkIn = 0x82;
    static constexpr uint8_t kBulkOut = 0x02;

    explicit CSimLumaroDevice(::Sim::Config config = {});
    ~CSimLumaroDevice() override;

    // Runs fn with the instrument on the bus thread and waits.
    void Inspect(const std::function<void(::Sim::CSimLumaro&)>& fn);

private:
    // ISimDevice
    void OnPlugged(std::shared_ptr<CSimLink> link) override;
    std::vector<PipeInfo> GetPipes() override;
    void OnUnplugged() override;
    std::optional<std::vector<uint8_t>> OnControl(const SetupPacket& setup,
                                                  std::span<const uint8_t> data) override;
    void OnBulkOut(uint8_t pipeId, std::vector<uint8_t> transfer) override;

    // ::Sim::IScheduler
    void Schedule(uint32_t delayMs, std::function<void()> task) override;

    // ::Sim::IHostLink
    void OnAttach(const ::Sim::UsbIdentity& identity) override;
    void OnDetach() override;
    void OnFrame(std::vector<uint8_t> frame) override;
    void OnStopTakingData() override;

    std::shared_ptr<CSimLink> m_link;
    std::unique_ptr<::Sim::CSimLumaro> m_instrument;
    ::Sim::UsbIdentity m_identity;  // as the instrument last attached
};

}  // namespace Mirlo::USB::Platform
