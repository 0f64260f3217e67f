#pragma once

#include "sim/lumaro/SimLumaro.h"
#include "tests/support/TestInstrumentPort.h"

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace Mirlo::Test {

// Joins a simulated Lumaro to a test instrument port without any USB. Frames that the host's
// protocols send reach the instrument; its answers, its leaving the bus and its coming back reach
// the port; all of it through the toolkit's event loop, so nothing happens until the test pumps
// it. A reboot closes the port and opens it again with the instrument's new device record. The
// instrument's delays run on toolkit timers, zero delays at the loop's next turn. An instrument
// held by another application is never opened.
//
// The link must not outlive the port. The instrument starts unplugged: Instrument().PlugIn().
class CSimLumaroLink final : private Sim::IScheduler, private Sim::IHostLink {
public:
    explicit CSimLumaroLink(CTestInstrumentPort& port, Sim::Config config = {});
    ~CSimLumaroLink() override;

    CSimLumaroLink(const CSimLumaroLink&) = delete;
    CSimLumaroLink& operator=(const CSimLumaroLink&) = delete;

    Sim::CSimLumaro& Instrument() { return m_instrument; }

    // The device record that the USB manager makes of an instrument with this identity.
    static USB::CUSBDeviceInfo DeviceInfo(const Sim::UsbIdentity& identity);

private:
    class COneShot;

    void Schedule(uint32_t delayMs, std::function<void()> task) override;
    void OnAttach(const Sim::UsbIdentity& identity) override;
    void OnDetach() override;
    void OnFrame(std::vector<uint8_t> frame) override;

    CTestInstrumentPort& m_port;
    wxEvtHandler m_events;  // carries the instrument's work; dropping it drops what is queued
    std::list<std::unique_ptr<COneShot>> m_timers;
    Sim::CSimLumaro m_instrument;  // last, so that it goes first
};

}  // namespace Mirlo::Test
