// The data phase of a whole update - from "Sending update..." to "Restarting..." - of the carried
// 4,037,080-byte package, over the whole stack: engine, image-transfer client, USB port, duplex
// stream, factory, the manager with its worker threads, the simulated bus and a simulated Lumaro
// that answers at once.
//
// Its rates: MB/s by the clock; cpu_MB/s by the CPU time of the whole process, the simulated
// instrument included; host_cpu_MB/s by the CPU time of all but the bus's thread. Beside them the
// bare loop (Bench::CBareDataLoop) measured in the same run, and the ratio of each rate to it; and
// the context switches per block of all threads: the hand-offs between the GUI thread, the
// manager's worker and the bus's thread are most of what a block costs beyond the bare loop.
// Its heap allocations per data block in the steady state (from the first block's acknowledgement
// to the last one's): the host's on all its threads, on the GUI thread, on the manager's workers,
// and apart from them the simulated bus's own; per block over the whole phase, those of the
// port's send path (from CPortUSB::Send until the bulk write has started); and the host's for the
// whole phase of one update, its begin and end included.
#include "bench/AllocationCount.h"
#include "bench/BareDataLoop.h"
#include "bench/BusCalls.h"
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
#include <pthread.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Context switches of all the process's threads so far, asked for and forced.
uint64_t ContextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_nvcsw + usage.ru_nivcsw);
}

// The CPU time of a thread's clock.
double ThreadCpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The heap allocations so far: the host's on all threads and on the calling one, the bus's.
struct AllocationMark {
    Bench::AllocationCounts all = Bench::AllocationsSoFar();
    uint64_t thread = Bench::ThreadHostAllocationsSoFar();
};

// How many allocations were made between two marks, and over how many blocks.
struct AllocationSpan {
    uint64_t host = 0;
    uint64_t gui = 0;  // the thread that made the marks
    uint64_t bus = 0;
    uint64_t blocks = 0;

    AllocationSpan& operator+=(const AllocationSpan& other)
    {
        host += other.host;
        gui += other.gui;
        bus += other.bus;
        blocks += other.blocks;
        return *this;
    }
};

AllocationSpan Between(const AllocationMark& start, const AllocationMark& end, uint64_t blocks)
{
    return {end.all.host - start.all.host, end.thread - start.thread, end.all.bus - start.all.bus,
            blocks};
}

// What the window learns of the data phase: when it starts and ends, how many blocks were
// acknowledged, and the allocations made meanwhile: over the whole phase, and in its steady state,
// from the first data block's acknowledgement to the last one's, without the transfer's begin and
// end.
class CDataPhaseWatch : public IProgress, public IUpdateDoneSink {
public:
    void OnUpdateDone() override {}
    void ShowMessage(const wxString& text) override
    {
        if (text == "Sending update...") {
            m_start = Clock::now();
            m_cpuStart = std::clock();
            m_busCpuStart = ThreadCpuSeconds(busClock);
            m_switchesStart = ContextSwitches();
            m_phaseStart = AllocationMark();
            m_acks = 0;
            m_inPhase = true;
        } else if (text == "Restarting...") {
            seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
            cpuSeconds = static_cast<double>(std::clock() - m_cpuStart) / CLOCKS_PER_SEC;
            busCpuSeconds = ThreadCpuSeconds(busClock) - m_busCpuStart;
            switches = ContextSwitches() - m_switchesStart;
            blocks = m_acks - 1;  // the transfer begin is acknowledged like an empty block
            phase = Between(m_phaseStart, AllocationMark(), blocks);
            m_inPhase = false;
        }
    }
    void SetProgress(int percent) override
    {
        if (!m_inPhase)
            return;
        ++m_acks;
        if (m_acks == kFirstBlockAck)
            m_steadyStart = AllocationMark();
        else if (percent == kAllSent)
            steady = Between(m_steadyStart, AllocationMark(), m_acks - kFirstBlockAck);
    }
    void SetStatusText(const wxString&) override {}
    void SetOSText(const wxString&) override {}
    void EnableUpdate(bool enable) override { updateEnabled = enable; }
    void SetInstrumentInfo(const wxString&) override {}

    bool updateEnabled = false;
    clockid_t busClock = CLOCK_THREAD_CPUTIME_ID;  // the bus thread's CPU clock
    double seconds = 0;
    double cpuSeconds = 0;  // of every thread of the process
    double busCpuSeconds = 0;
    uint64_t switches = 0;
    uint64_t blocks = 0;
    AllocationSpan phase;
    AllocationSpan steady;

private:
    // The transfer begin's acknowledgement comes first; the window's progress is 100 once the
    // last block is acknowledged.
    static constexpr uint64_t kFirstBlockAck = 2;
    static constexpr int kAllSent = 100;

    Clock::time_point m_start;
    std::clock_t m_cpuStart = 0;
    double m_busCpuStart = 0;
    uint64_t m_switchesStart = 0;
    AllocationMark m_phaseStart;
    AllocationMark m_steadyStart;
    uint64_t m_acks = 0;
    bool m_inPhase = false;
};

// The USB port, counting the allocations of its send path.
class CCountingPort : public Mirlo::Port::CPortUSB {
public:
    using CPortUSB::CPortUSB;

    uint32_t Send(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override
    {
        const uint64_t before = Bench::ThreadHostAllocationsSoFar();
        const uint32_t sequence = CPortUSB::Send(protocol, stream);
        allocations += Bench::ThreadHostAllocationsSoFar() - before;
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
        bus.Invoke([this] {
            Bench::MarkBusThread();
            pthread_getcpuclockid(pthread_self(), &watch.busClock);
        });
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
    Bench::CBusCallServices busCalls{bus};
    wxEvtHandler window;
    Mirlo::USB::CFactory factory{&window, -1, busCalls, {2ms, 10ms, 100ms}};
    CCountingPort port{factory, {{Mirlo::USB::Ids::kLumaroProductId}, 0}, &window, false};
    CDataPhaseWatch watch;
    CUpdateEngine engine{watch, port, watch};
    std::shared_ptr<Mirlo::USB::Platform::CSimLumaroDevice> lumaro =
        std::make_shared<Mirlo::USB::Platform::CSimLumaroDevice>(InstantLumaro());
};

// The bare loop's rate by the CPU time of the calling thread, over enough passes to be steady.
double BareLoopRate(std::span<const uint8_t> package)
{
    constexpr int kPasses = 32;
    Bench::CBareDataLoop loop;
    loop.Run(package);  // warm
    const double start = ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int pass = 0; pass < kPasses; ++pass)
        benchmark::DoNotOptimize(loop.Run(package));
    const double seconds = ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    return static_cast<double>(package.size()) * kPasses / seconds / 1e6;
}

void BM_UpdateDataPhase(benchmark::State& state)
{
    CUpdateRig rig;
    uint64_t blocks = 0;
    AllocationSpan phase;
    AllocationSpan steady;
    uint64_t sendAllocations = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    double busCpuSeconds = 0;
    uint64_t switches = 0;
    for (auto _ : state) {
        const uint64_t sendBefore = rig.port.allocations;
        if (!rig.Update()) {
            state.SkipWithError("the update failed");
            return;
        }
        state.SetIterationTime(rig.watch.seconds);
        seconds += rig.watch.seconds;
        cpuSeconds += rig.watch.cpuSeconds;
        busCpuSeconds += rig.watch.busCpuSeconds;
        switches += rig.watch.switches;
        blocks += rig.watch.blocks;
        phase += rig.watch.phase;
        steady += rig.watch.steady;
        sendAllocations += rig.port.allocations - sendBefore;
    }
    const double bytes = static_cast<double>(state.iterations() * rig.package.size());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    const auto perBlock = [](uint64_t count, uint64_t over) {
        return static_cast<double>(count) / static_cast<double>(over);
    };
    const double bare = BareLoopRate(rig.package);
    const double wallRate = bytes / seconds / 1e6;
    // The rates that the process's own work allows, whatever else the machine is doing.
    const double cpuRate = bytes / cpuSeconds / 1e6;
    const double hostCpuRate = bytes / (cpuSeconds - busCpuSeconds) / 1e6;
    state.counters["cpu_MB/s"] = cpuRate;
    state.counters["host_cpu_MB/s"] = hostCpuRate;
    state.counters["bare_MB/s"] = bare;
    state.counters["wall/bare"] = wallRate / bare;
    state.counters["cpu/bare"] = cpuRate / bare;
    state.counters["host_cpu/bare"] = hostCpuRate / bare;
    state.counters["switches/block"] = perBlock(switches, blocks);
    state.counters["blocks"] =
        static_cast<double>(blocks) / static_cast<double>(state.iterations());
    // The steady state's; the phase's begin and end besides, once per update.
    state.counters["allocs/block"] = perBlock(steady.host, steady.blocks);
    state.counters["gui_allocs/block"] = perBlock(steady.gui, steady.blocks);
    state.counters["worker_allocs/block"] = perBlock(steady.host - steady.gui, steady.blocks);
    state.counters["bus_allocs/block"] = perBlock(steady.bus, steady.blocks);
    state.counters["send_allocs/block"] = perBlock(sendAllocations, blocks);
    state.counters["phase_allocs"] = perBlock(phase.host, state.iterations());
}
BENCHMARK(BM_UpdateDataPhase)
    ->UseManualTime()
    ->Iterations(getenv("NOBARE") ? 40 : 8)
    ->Unit(benchmark::kMillisecond);

}  // namespace
