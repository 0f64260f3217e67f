#pragma once

#include "sim/bus/SimDevice.h"
#include "sim/lumaro/Config.h"
#include "sim/lumaro/SimLumaro.h"
#include "sim/lumaro/Transport.h"
#include "sim/lumaro/UsbIdentity.h"

#include <functional>
#include <memory>

namespace Mirlo::USB::Platform {

// The simulated Lumaro's instrument side hosted on a port of the simulated bus: its timers run on
// the bus thread, its attaching and detaching reach the port, each frame it sends is one transfer
// on the device's bulk IN pipe, and once it hangs the bulk OUT pipe takes nothing more. What the
// device answers to control transfers, bulk writes and requests is the device's own.
class CSimHostedLumaro : public ISimDevice,
                         public std::enable_shared_from_this<CSimHostedLumaro>,
                         private ::Sim::IScheduler,
                         protected ::Sim::IHostLink {
public:
    // The instrument belongs to the bus thread; its pending timers find it gone.
    ~CSimHostedLumaro() override;

    // Runs fn with the instrument on the bus thread and waits.
    void Inspect(const std::function<void(::Sim::CSimLumaro&)>& fn);

protected:
    CSimHostedLumaro(::Sim::Config config, uint8_t bulkIn, uint8_t bulkOut);

    // ISimDevice
    void OnPlugged(std::shared_ptr<CSimLink> link) override;
    void OnUnplugged() override;

    // ::Sim::IHostLink
    void OnAttach(const ::Sim::UsbIdentity& identity) override;
    void OnStopTakingData() override;

    ::Sim::CSimLumaro& Instrument() { return *m_instrument; }
    CSimLink& Link() { return *m_link; }
    bool IsPlugged() const { return m_link != nullptr; }
    // As the instrument last attached.
    const ::Sim::UsbIdentity& Identity() const { return m_identity; }

private:
    // ::Sim::IScheduler
    void Schedule(uint32_t delayMs, std::function<void()> task) override;

    // ::Sim::IHostLink
    void OnDetach() override;
    void OnFrame(std::vector<uint8_t> frame) override;

    const uint8_t m_bulkIn;
    const uint8_t m_bulkOut;
    std::shared_ptr<CSimLink> m_link;
    std::unique_ptr<::Sim::CSimLumaro> m_instrument;
    ::Sim::UsbIdentity m_identity;
};

}  // namespace Mirlo::USB::Platform
