/*
 * Builds and drives the benchmark's update rig. The constructor wires the simulated bus, a USB
 * layer that records to a capture file when one is given, the factory, the port and the engine; it
 * then plugs in the simulated Lumaro and waits until the window is told updates are enabled.
 * Update runs one update by pumping events until the engine is no longer busy. LumaroBusyTime
 * reads the instrument's busy clock, so callers subtract a reading taken before from one taken
 * after.
 */
#include "bench/UpdateRig.h"

#include "sim/lumaro/SimLumaro.h"
#include "testkit/EventLoop.h"
#include "tools/builder/PackageBuilder.h"
#include "usb/capture/CapturingUSBServices.h"
#include "usb/ids/DeviceIds.h"

#include <pthread.h>

namespace Bench {

uint32_t CCountingPort::Send(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream)
{
    // Only the calling thread's host allocations are counted, so work done meanwhile on other
    // threads does not add to allocations.
    const uint64_t before = ThreadHostAllocationsSoFar();
    const uint32_t sequence = CPortUSB::Send(protocol, stream);
    allocations += ThreadHostAllocationsSoFar() - before;
    return sequence;
}

CUpdateRig::CUpdateRig(Sim::Config lumaroConfig, Mirlo::USB::ScanTiming scans,
                       const std::filesystem::path& captureFile)
    : package(PackageBuilder::Build(PackageBuilder::DefaultPlan(166, 2934)))
    , capture(captureFile.empty()
                  ? nullptr
                  : std::make_shared<Mirlo::USB::Capture::CCaptureWriter>(captureFile))
    , capturing(
          capture ? std::make_unique<Mirlo::USB::Capture::CCapturingUSBServices>(busCalls, capture)
                  : nullptr)
    , factory(&window, -1, capturing ? *capturing : busCalls, scans)
    , port(factory, {{Mirlo::USB::Ids::kLumaroProductId}, 0}, &window, false)
    , lumaro(std::make_shared<Mirlo::USB::Platform::CSimLumaroDevice>(std::move(lumaroConfig)))
{
    // The lambda marks the thread it runs on as the bus's and stores that thread's CPU clock in
    // the watch, so later readings measure the bus thread and not this one.
    bus.Invoke([this] {
        Mirlo::Test::MarkBusThread();
        pthread_getcpuclockid(pthread_self(), &watch.busClock);
    });
    bus.Plug(lumaro, Mirlo::USB::Ids::kWinUsbInterfaceClass);
    engine.ValidatePackage(package.data(), static_cast<int>(package.size()));
    // Update relies on this wait: it returns only once the engine has enabled updates through the
    // watch.
    Mirlo::Test::PumpEventsUntil([this] { return watch.updateEnabled; });
}

bool CUpdateRig::Update(std::chrono::seconds limit)
{
    lumaro->Inspect([](Sim::CSimLumaro& instrument) { instrument.ClearWire(); });
    if (!engine.StartUpdate(package.data(), static_cast<int>(package.size())))
        return false;
    Mirlo::Test::PumpEventsUntil([this] { return !engine.IsBusy(); }, limit);
    // Reaching the time limit leaves the engine busy and not idle, so this state check, not the
    // pump, decides success.
    return engine.GetState() == CUpdateEngine::kIdle;
}

std::chrono::milliseconds CUpdateRig::LumaroBusyTime()
{
    std::chrono::milliseconds busy{0};
    lumaro->Inspect([&](Sim::CSimLumaro& instrument) { busy = instrument.GetBusyTime(); });
    return busy;
}

}  // namespace Bench
