/*
 * Connects the simulated instrument to a port of the simulated bus. Calls from the bus (plug,
 * unplug, control and bulk OUT transfers) go to the instrument, and the instrument's timers,
 * attach, detach, frames and stall go back out through the link. The link is set only in
 * OnPlugged, so the scheduler and host-link calls that use it rely on the device having been
 * plugged first.
 */
#include "usb/platform/sim/SimLumaroDevice.h"

#include "usb/platform/sim/SimLink.h"

namespace Mirlo::USB::Platform {

namespace {

// High-speed bulk packets; the interrupt pipe carries notices of up to 16 bytes.
constexpr uint16_t kBulkPacketSize = 512;
constexpr uint16_t kInterruptPacketSize = 16;

}  // namespace

CSimLumaroDevice::CSimLumaroDevice(::Sim::Config config)
    : m_instrument(std::make_unique<::Sim::CSimLumaro>(std::move(config),
                                                       static_cast<::Sim::IScheduler&>(*this),
                                                       static_cast<::Sim::IHostLink&>(*this)))
{
}

CSimLumaroDevice::~CSimLumaroDevice()
{
    // The instrument belongs to the bus thread; its pending timers find it gone.
    if (m_link)
        m_link->Invoke([this] { m_instrument.reset(); });
}

void CSimLumaroDevice::Inspect(const std::function<void(::Sim::CSimLumaro&)>& fn)
{
    // Before the device is plugged there is no link and so no bus thread, so fn runs on the
    // caller's thread.
    if (m_link)
        m_link->Invoke([&] { fn(*m_instrument); });
    else
        fn(*m_instrument);
}

void CSimLumaroDevice::OnPlugged(std::shared_ptr<CSimLink> link)
{
    m_link = std::move(link);
    m_link->SetHeldByAnotherApplication(m_instrument->IsHeldByAnotherApplication());
    // PlugIn runs later as a task on the bus thread, not inside this call. The weak pointer makes
    // the task do nothing if the device is gone before it runs.
    m_link->Schedule(std::chrono::milliseconds(0), [device = weak_from_this()] {
        if (const auto self = device.lock())
            self->m_instrument->PlugIn();
    });
}

std::vector<PipeInfo> CSimLumaroDevice::GetPipes()
{
    return {{PipeType::Interrupt, kInterruptIn, kInterruptPacketSize},
            {PipeType::Bulk, kBulkIn, kBulkPacketSize},
            {PipeType::Bulk, kBulkOut, kBulkPacketSize}};
}

void CSimLumaroDevice::OnUnplugged()
{
    m_instrument->Unplug();
}

std::optional<std::vector<uint8_t>> CSimLumaroDevice::OnControl(const SetupPacket& setup,
                                                                std::span<const uint8_t>)
{
    // Bit 7 of the request type marks a device-to-host request; a host-to-device request gets no
    // answer.
    if ((setup.requestType & 0x80) == 0)
        return std::nullopt;  // the instrument takes no control data
    // The answer is built from the identity of the last OnAttach, or from a default identity
    // before any attach.
    return ::Sim::ControlIn(
        m_identity, {setup.requestType, setup.request, setup.value, setup.index, setup.length});
}

void CSimLumaroDevice::OnBulkOut(uint8_t, std::vector<uint8_t> transfer)
{
    m_instrument->ReceiveFrame(std::move(transfer));
}

void CSimLumaroDevice::Schedule(uint32_t delayMs, std::function<void()> task)
{
    m_link->Schedule(std::chrono::milliseconds(delayMs), std::move(task));
}

void CSimLumaroDevice::OnAttach(const ::Sim::UsbIdentity& identity)
{
    m_identity = identity;
    m_link->Attach();
}

void CSimLumaroDevice::OnDetach()
{
    m_link->Detach();
}

void CSimLumaroDevice::OnFrame(std::vector<uint8_t> frame)
{
    m_link->SendIn(kBulkIn, frame);
}

void CSimLumaroDevice::OnStopTakingData()
{
    m_link->StopTakingData(kBulkOut);
}

}  // namespace Mirlo::USB::Platform
