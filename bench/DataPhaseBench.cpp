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
#include "bench/BareDataLoop.h"
#include "bench/UpdateRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>

namespace {

using namespace std::chrono_literals;
using Bench::AllocationSpan;

// A Lumaro that answers at once; its reboots keep it away long enough for a scan to see them.
Sim::Config InstantLumaro()
{
    Sim::Config config;
    config.timing.offBusMs = 50;
    return config;
}

// The bare loop's rate by the CPU time of the calling thread, over enough passes to be steady.
double BareLoopRate(std::span<const uint8_t> package)
{
    constexpr int kPasses = 32;
    Bench::CBareDataLoop loop;
    loop.Run(package);  // warm
    const double start = Bench::ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int pass = 0; pass < kPasses; ++pass)
        benchmark::DoNotOptimize(loop.Run(package));
    const double seconds = Bench::ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    return static_cast<double>(package.size()) * kPasses / seconds / 1e6;
}

// With a capture file, the session's USB is recorded in it as the program's is with --capture.
void DataPhase(benchmark::State& state, const std::filesystem::path& capture)
{
    Bench::CUpdateRig rig(InstantLumaro(), {2ms, 10ms, 100ms}, capture);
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
        if (!rig.Update(30s)) {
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

void BM_UpdateDataPhase(benchmark::State& state)
{
    DataPhase(state, {});
}
BENCHMARK(BM_UpdateDataPhase)
    ->UseManualTime()
    ->Iterations(getenv("NOBARE") ? 40 : 8)
    ->Unit(benchmark::kMillisecond);

// The same with the capture written to the temporary folder: what recording costs per block.
void BM_UpdateDataPhaseCaptured(benchmark::State& state)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "lumaro-bench-capture.pcapng";
    DataPhase(state, file);
    std::filesystem::remove(file);
}
BENCHMARK(BM_UpdateDataPhaseCaptured)
    ->UseManualTime()
    ->Iterations(getenv("NOBARE") ? 40 : 8)
    ->Unit(benchmark::kMillisecond);

}  // namespace
