// A whole update of the carried package at the instrument's real pace, as the demo runs it: the
// Lumaro's realistic timing, the product's device scans. It reports how long the update took
// from StartUpdate to the verified reboot, how much of it the simulated Lumaro was busy on its own
// (answers, erases, writes, reboots), the road's fixed waits, and the host's own share of the
// whole, the rest.
#include "app/demo/UpdateTimes.h"
#include "bench/UpdateRig.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

Sim::Config RealisticLumaro()
{
    Sim::Config config;
    config.timing = Sim::Timing::Realistic();
    return config;
}

void BM_UpdateAtRealPace(benchmark::State& state)
{
    Bench::CUpdateRig rig(RealisticLumaro(), Mirlo::USB::ScanTiming{});
    UpdateTimes times{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::chrono::milliseconds busyBefore = rig.LumaroBusyTime();
        if (!rig.Update(60s)) {
            state.SkipWithError("the update failed");
            return;
        }
        times = {std::chrono::steady_clock::now() - start, rig.LumaroBusyTime() - busyBefore,
                 FixedWaitsOfUpdate()};
        state.SetIterationTime(times.total.count());
    }
    state.counters["lumaro_s"] = times.instrument.count();
    state.counters["fixed_waits_s"] = times.fixedWaits.count();
    state.counters["host_s"] = times.Host().count();
    state.counters["host_share_%"] = 100 * times.Host().count() / times.total.count();
}
BENCHMARK(BM_UpdateAtRealPace)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
