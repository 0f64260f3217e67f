/*
 * Carries frames between a test instrument port and a simulated Lumaro and defers each step to the
 * toolkit's event loop. The port's send hook queues every sent frame on m_events for the
 * instrument. The instrument uses this object as both its scheduler and its host link: OnFrame,
 * OnAttach and OnDetach pass its answers, arrivals and departures to the port, whose own queue
 * delivers them, and Schedule runs its delays.
 */
#include "tests/support/SimLumaroLink.h"

#include <wx/timer.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace Mirlo::Test {

// A timer that runs one task once.
class CSimLumaroLink::COneShot final : public wxTimer {
public:
    explicit COneShot(std::function<void()> task) : m_task(std::move(task)) {}

    void Notify() override
    {
        m_task();
        m_done = true;
    }

    bool IsDone() const { return m_done; }

private:
    std::function<void()> m_task;
    bool m_done = false;
};

CSimLumaroLink::CSimLumaroLink(CTestInstrumentPort& port, Sim::Config config)
    : m_port(port)
    , m_instrument(std::move(config), *this, *this)
{
    m_port.SetSendHook([this](const SentFrame& frame) {
        // The bulk OUT transfer completes later, as on the bus.
        m_events.CallAfter([this, bytes = frame.bytes] { m_instrument.ReceiveFrame(bytes); });
    });
}

CSimLumaroLink::~CSimLumaroLink()
{
    // The hook is cleared so that the port, which outlives the link, never calls into a destroyed
    // link.
    m_port.SetSendHook({});
}

USB::CUSBDeviceInfo CSimLumaroLink::DeviceInfo(const Sim::UsbIdentity& identity)
{
    USB::CUSBDeviceInfo info(0);
    info.portType = 0;
    info.vendorValue0 = identity.vendor.vendorValue0;
    info.hardwareRevision = identity.vendor.hardwareRevision;
    info.runMode = identity.vendor.runMode;
    info.buildType = identity.vendor.buildType;
    info.vendorId = identity.vendorId;
    info.productId = identity.productId;
    info.firmwareVersion = identity.vendor.firmwareVersion;
    info.firmwareBuild = identity.vendor.firmwareBuild;
    info.maxMessageSize = identity.vendor.maxMessageSize;
    info.interfaceName = identity.product;
    info.manufacturer = identity.manufacturer;
    info.productName = identity.product;
    info.serialNumber = identity.serialNumber;
    return info;
}

void CSimLumaroLink::Schedule(uint32_t delayMs, std::function<void()> task)
{
    if (delayMs == 0) {
        m_events.CallAfter(std::move(task));
        return;
    }
    // A timer whose task ran is no longer needed; the one running now is kept until it is done.
    std::erase_if(m_timers, [](const auto& timer) { return timer->IsDone(); });
    m_timers.push_back(std::make_unique<COneShot>(std::move(task)));
    // StartOnce takes int milliseconds, so a longer delay is cut to INT_MAX.
    m_timers.back()->StartOnce(static_cast<int>(std::min<uint32_t>(delayMs, INT_MAX)));
}

void CSimLumaroLink::OnAttach(const Sim::UsbIdentity& identity)
{
    m_port.SetDevice(DeviceInfo(identity));
    // An instrument held by another application still sets the port's device record, but no open
    // is delivered.
    if (!m_instrument.IsHeldByAnotherApplication())
        m_port.DeliverOpen();
}

void CSimLumaroLink::OnDetach()
{
    // Likewise, no close is delivered for an instrument whose open was never delivered.
    if (!m_instrument.IsHeldByAnotherApplication())
        m_port.DeliverClose();
}

void CSimLumaroLink::OnFrame(std::vector<uint8_t> frame)
{
    m_port.DeliverFrame(std::move(frame));
}

}  // namespace Mirlo::Test
