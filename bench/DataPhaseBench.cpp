// The data phase of a whole update - from "Sending update..." to "Restarting..." - of the carried
// 4,037,080-byte package, over the whole stack: engine, image-transfer client, USB port, duplex
// stream, factory, the manager with its worker threads, the simulated bus and a simulated Lumaro
// that answers at once. Besides the rate it counts heap allocations per data block: on every
// thread, on the GUI thread, and on the port's send path (from CPortUSB::Send until the bulk
// write has started).
#include "bench/AllocationCount.h"
#include "sim/SimLumaro.h"
#include "tests/support/EventLoop.h"
#include "tools/builder/PackageBuilder.h"
#include "update/Progress.h"
#include "update/UpdateEngine.h"
#include "usb/Factory.h"
#include "usb/PortUSB.h"
#include "usb/ids/DeviceIds.h"
#include "usb/platform/sim/SimBus.h"
#include "usb/platform/sim/SimLumaroDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the window learns of the data phase: when it starts and ends, how many blocks were
// acknowledged, and how many allocations the process and the GUI thread made meanwhile.
class CDataPhaseWatch : public IProgress, public IUpdateDoneSink {
public:
    void OnUpdateDone() override {}
    void ShowMessage(const wxString& text) override
    {
        if (text == "Sending update...") {
            m_start = Clock::now();
            m_cpuStart = std::clock();
            m_allocations = Bench::AllocationsSoFar();
            m_guiAllocations = Bench::ThreadAllocationsSoFar();
            m_acks = 0;
            m_inPhase = true;
        } else if (text == "Restarting...") {
            seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
            cpuSeconds = static_cast<double>(std::clock() - m_cpuStart) / CLOCKS_PER_SEC;
            allocations = Bench::AllocationsSoFar() - m_allocations;
            guiAllocations = Bench::ThreadAllocationsSoFar() - m_guiAllocations;
            blocks = m_acks - 1;  // the transfer begin is acknowledged like an empty block
            m_inPhase = false;
        }
    }
    void SetProgress(int) override
    {
        if (m_inPhase)
            ++m_acks;
    }
    void SetStatusText(const wxString&) override {}
    void SetOSText(const wxString&) override {}
    void EnableUpdate(bool enable) override { updateEnabled = enable; }
    void SetInstrumentInfo(const wxString&) override {}

    bool updateEnabled = false;
    double seconds = 0;
    double cpuSeconds = 0;  // of every thread of the process
    uint64_t allocations = 0;
    uint64_t guiAllocations = 0;
    uint64_t blocks = 0;

private:
    Clock::time_point m_start;
    std::clock_t m_cpuStart = 0;
    uint64_t m_allocations = 0;
    uint64_t m_guiAllocations = 0;
    uint64_t m_acks = 0;
    bool m_inPhase = false;
};

// The USB port, counting the allocations of its send path.
class CCountingPort : public Mirlo::Port::CPortUSB {
public:
    using CPortUSB::CPortUSB;

    uint32_t Send(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override
    {
        const uint64_t before = Bench::ThreadAllocationsSoFar();
        const uint32_t sequence = CPortUSB::Send(protocol, stream);
        allocations += Bench::ThreadAllocationsSoFar() - before;
        return sequence;
    }

    uint64_t allocations = 0;
};

Sim::Config InstantLumaro()
{
    Sim::Config config;
    config.timing.offBusMs = 50;  // long enough for a scan to see the reboot
    return config;
}

// The window's machinery with an instrument plugged in and its versions read.
class CUpdateRig {
public:
    CUpdateRig()
    {
        bus.Plug(lumaro, Mirlo::USB::Ids::kWinUsbInterfaceClass);
        engine.ValidatePackage(package.data(), static_cast<int>(package.size()));
        Mirlo::Test::PumpEventsUntil([this] { return watch.updateEnabled; });
    }

    bool Update()
    {
        lumaro->Inspect([](Sim::CSimLumaro& instrument) { instrument.ClearWire(); });
        if (!engine.StartUpdate(package.data(), static_cast<int>(package.size())))
            return false;
        Mirlo::Test::PumpEventsUntil([this] { return !engine.IsBusy(); }, 30s);
        return engine.GetState() == CUpdateEngine::kIdle;
    }

    const std::vector<uint8_t> package =
        PackageBuilder::Build(PackageBuilder::DefaultPlan(166, 2934));
    Mirlo::USB::Platform::CSimBus bus;
    wxEvtHandler window;
    Mirlo::USB::CFactory factory{&window, -1, bus, {2ms, 10ms, 100ms}};
    CCountingPort port{factory, {{Mirlo::USB::Ids::kLumaroProductId}, 0}, &window, false};
    CDataPhaseWatch watch;
    CUpdateEngine engine{watch, port, watch};
    std::shared_ptr<Mirlo::USB::Platform::CSimLumaroDevice> lumaro =
        std::make_shared<Mirlo::USB::Platform::CSimLumaroDevice>(InstantLumaro());
};

void BM_UpdateDataPhase(benchmark::State& state)
{
    CUpdateRig rig;
    uint64_t blocks = 0;
    uint64_t allocations = 0;
    uint64_t guiAllocations = 0;
    uint64_t sendAllocations = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        const uint64_t sendBefore = rig.port.allocations;
        if (!rig.Update()) {
            state.SkipWithError("the update failed");
            return;
        }
        state.SetIterationTime(rig.watch.seconds);
        cpuSeconds += rig.watch.cpuSeconds;
        blocks += rig.watch.blocks;
        allocations += rig.watch.allocations;
        guiAllocations += rig.watch.guiAllocations;
        sendAllocations += rig.port.allocations - sendBefore;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rig.package.size()));
    const auto perBlock = [blocks](uint64_t count) {
        return static_cast<double>(count) / static_cast<double>(blocks);
    };
    // The rate that the process's own work allows, whatever else the machine is doing.
    state.counters["cpu_MB/s"] =
        static_cast<double>(state.iterations() * rig.package.size()) / cpuSeconds / 1e6;
    state.counters["blocks"] =
        static_cast<double>(blocks) / static_cast<double>(state.iterations());
    state.counters["allocs/block"] = perBlock(allocations);
    state.counters["gui_allocs/block"] = perBlock(guiAllocations);
    state.counters["send_allocs/block"] = perBlock(sendAllocations);
}
BENCHMARK(BM_UpdateDataPhase)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
