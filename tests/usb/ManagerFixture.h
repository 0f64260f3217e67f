#pragma once

#include "ManagerRecorders.h"

#include "sim/bus/SimBus.h"
#include "testkit/EventLoop.h"
#include "tests/support/BackEndOverBus.h"
#include "usb/USBMan.h"
#include "usb/ids/DeviceIds.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <chrono>
#include <memory>
#include <string_view>

namespace Mirlo::Test {

using namespace std::chrono_literals;

// A tenth of the real scan times.
inline constexpr USB::ScanTiming kScaledScans{25ms, 100ms, 1000ms};

// The GUI thread's event loop for a whole test. Workers wake it from their own threads at any
// moment, so it must not come and go with each pump.
class CTestEventLoop {
public:
    CTestEventLoop() : m_loop(wxTheApp->GetTraits()->CreateEventLoop()), m_active(m_loop.get()) {}

private:
    std::unique_ptr<wxEventLoopBase> m_loop;
    wxEventLoopActivator m_active;
};

// A manager on the simulated bus, with what it reports recorded and its scans counted.
class ManagerTest : public testing::Test {
protected:
    explicit ManagerTest(const BackEndOverBus& overBus = {})
        : backEnd(overBus ? overBus(bus) : nullptr)
    {
        MakeManager(kScaledScans);
    }

    void MakeManager(USB::ScanTiming timing, uint8_t slotCount = 20,
                     USB::TransferLimits limits = {})
    {
        manager.reset();
        manager = std::make_unique<USB::CUSBMan>(factory, slotCount, services, timing, limits);
    }

    uint32_t Plug(std::shared_ptr<USB::Platform::ISimDevice> device,
                  std::string_view interfaceClass = USB::Ids::kWinUsbInterfaceClass)
    {
        return bus.Plug(std::move(device), interfaceClass);
    }

    // Pumps the GUI thread's events until the factory has heard that many reports in all.
    bool PumpUntilReports(size_t count)
    {
        return PumpEventsUntil([&] { return factory.Size() >= count; });
    }

    // Pumps until the next scan has run.
    bool PumpUntilScanned()
    {
        const size_t before = services.Scans().size();
        return PumpEventsUntil([&] { return services.Scans().size() > before; });
    }

    // Pumps for a while, whatever happens.
    static void PumpFor(std::chrono::milliseconds time)
    {
        const auto end = CScanCounter::Clock::now() + time;
        PumpEventsUntil([end] { return CScanCounter::Clock::now() >= end; }, time + 1s);
    }

    CTestEventLoop loop;  // outlives the bus and the manager, whose threads wake it
    USB::Platform::CSimBus bus;
    std::unique_ptr<USB::Platform::IUSBServices> backEnd;  // none: the manager uses the bus itself
    CScanCounter services{backEnd ? *backEnd : bus, USB::Ids::kWinUsbInterfaceClass};
    CFactoryRecorder factory;
    CStreamRecorder stream;  // outlives the manager, which closes a slot still open
    std::unique_ptr<USB::CUSBMan> manager;
};

}  // namespace Mirlo::Test
