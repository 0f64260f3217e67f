/*
 * Connects the simulated instrument to a bus port. The instrument's scheduler and host-link calls
 * go to the CSimLink that OnPlugged stores, so its timers, attaching, detaching, frames and the
 * halt of the OUT pipe all reach the bus through that link. Before OnPlugged the link is null, and
 * only Inspect and the destructor allow for that.
 */
#include "sim/hosted/SimHostedLumaro.h"

#include "sim/bus/SimLink.h"

namespace Mirlo::USB::Platform {

// The instrument gets this object as both its scheduler and its host link, so its calls land in
// the overrides below.
CSimHostedLumaro::CSimHostedLumaro(::Sim::Config config, uint8_t bulkIn, uint8_t bulkOut)
    : m_bulkIn(bulkIn)
    , m_bulkOut(bulkOut)
    , m_instrument(std::make_unique<::Sim::CSimLumaro>(std::move(config),
                                                       static_cast<::Sim::IScheduler&>(*this),
                                                       static_cast<::Sim::IHostLink&>(*this)))
{
}

CSimHostedLumaro::~CSimHostedLumaro()
{
    // With a link, the instrument is destroyed inside Invoke on the bus thread; without one, the
    // member releases it afterwards.
    if (m_link)
        m_link->Invoke([this] { m_instrument.reset(); });
}

void CSimHostedLumaro::Inspect(const std::function<void(::Sim::CSimLumaro&)>& fn)
{
    if (m_link)
        m_link->Invoke([&] { fn(*m_instrument); });
    else
        fn(*m_instrument);
}

void CSimHostedLumaro::OnPlugged(std::shared_ptr<CSimLink> link)
{
    m_link = std::move(link);
    m_link->SetHeldByAnotherApplication(m_instrument->IsHeldByAnotherApplication());
    // Plug-in runs at the link's next turn rather than inside OnPlugged, through a weak reference,
    // so a device already released by then is left alone.
    m_link->Schedule(std::chrono::milliseconds(0), [device = weak_from_this()] {
        if (const auto self = device.lock())
            self->m_instrument->PlugIn();
    });
}

void CSimHostedLumaro::OnUnplugged()
{
    m_instrument->Unplug();
}

void CSimHostedLumaro::Schedule(uint32_t delayMs, std::function<void()> task)
{
    m_link->Schedule(std::chrono::milliseconds(delayMs), std::move(task));
}

void CSimHostedLumaro::OnAttach(const ::Sim::UsbIdentity& identity)
{
    m_identity = identity;
    m_link->Attach();
}

void CSimHostedLumaro::OnDetach()
{
    m_link->Detach();
}

void CSimHostedLumaro::OnFrame(std::vector<uint8_t> frame)
{
    m_link->SendIn(m_bulkIn, frame);
}

void CSimHostedLumaro::OnStopTakingData()
{
    m_link->StopTakingData(m_bulkOut);
}

}  // namespace Mirlo::USB::Platform
