#include "tests/soak/ProcessUsage.h"
#include "tests/usbport/UpdateOverUSB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The update engine as the window wires it, with the whole USB stack below it on the simulated
// bus - the port, its stream, the factory, the manager with its worker threads, the bus - updating
// the simulated Lumaro over and over in one process, at the instrument's instant pace. Every
// update must succeed, and what the process holds of the system (resident memory, open
// descriptors, threads) must not grow after its first sample (memory beyond the allocator's
// swing).
//
// LUMARO_SOAK_UPDATES says how many updates (20 unless set; scripts/soak runs 1,000). The
// instrument is unplugged and plugged in again after every 50th. The process is sampled after
// every 100th update, or twice in all for fewer than 200.

namespace {

using namespace Mirlo::Test;

constexpr int kDefaultUpdates = 20;
constexpr int kReplugEvery = 50;
constexpr int kSampleEvery = 100;

// How far resident memory may swing without growing: the allocator keeps and returns the pages of
// freed blocks as it sees fit. Over 300 updates here the heap in use stayed flat to within 30 KB
// while resident memory moved by up to 150 KB; a leak of a block buffer per update passes this
// within a few updates.
constexpr uint64_t kResidentSwing = 512 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in quarantine, up to a quarter of a gigabyte, before the
// process may use it again: resident memory then grows for a long while by design.
constexpr bool kResidentMemoryIsOurs = false;
#else
constexpr bool kResidentMemoryIsOurs = true;
#endif

int UpdatesToRun()
{
    const char* text = std::getenv("LUMARO_SOAK_UPDATES");
    const int updates = text != nullptr ? std::atoi(text) : kDefaultUpdates;
    return updates > 0 ? updates : kDefaultUpdates;
}

void Print(int updates, const ProcessUsage& usage)
{
    std::printf("after update %5d: resident %7.1f MB, %3zu descriptors, %3zu threads\n", updates,
                static_cast<double>(usage.residentBytes) / 1e6, usage.openDescriptors,
                usage.threads);
    std::fflush(stdout);
}

class SoakTest : public UpdateOverUSBTest {
protected:
    // What the test's own window and instrument recorded of the last update is let go, so that
    // only the updater's memory counts.
    void ForgetHistory()
    {
        progress.messages.clear();
        progress.statusTexts.clear();
        progress.progress.clear();
        window.seen.clear();
        lumaros.back()->Inspect([](Sim::CSimLumaro& lumaro) { lumaro.ClearWire(); });
    }

    // Unplugs the instrument, plugs it in again and waits until the engine has read its versions.
    bool Replug()
    {
        window.seen.clear();
        lumaros.back()->Inspect([](Sim::CSimLumaro& lumaro) { lumaro.Unplug(); });
        if (!WaitForWindow("closed"))
            return false;
        progress.updateEnabled.reset();
        lumaros.back()->Inspect([](Sim::CSimLumaro& lumaro) { lumaro.PlugIn(); });
        return WaitForWindow("opened:Lumaro") &&
               PumpEventsUntil([this] { return progress.updateEnabled == true; });
    }
};

TEST_F(SoakTest, UpdatesOverAndOverWithoutGrowingMemoryDescriptorsOrThreads)
{
    const int updates = UpdatesToRun();
    const int sampleEvery = std::clamp(updates / 2, 1, kSampleEvery);
    ASSERT_TRUE(Connect());

    std::vector<ProcessUsage> samples;
    const auto start = std::chrono::steady_clock::now();
    for (int done = 1; done <= updates; ++done) {
        ForgetHistory();
        ASSERT_TRUE(Update()) << "update " << done << " did not end";
        ASSERT_EQ(progress.messages, kRoadMessages) << "update " << done;
        ASSERT_EQ(app.UpdatesDone(), done);
        if (done % kReplugEvery == 0) {
            ASSERT_TRUE(Replug()) << "after update " << done;
        }
        if (done % sampleEvery == 0) {
            samples.push_back(ProcessUsage::Now());
            Print(done, samples.back());
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%d updates in %.1f s: %.0f ms per update\n", updates, took.count(),
                took.count() * 1000 / updates);

    ASSERT_GE(samples.size(), 2u);
    const ProcessUsage& first = samples.front();
    for (size_t i = 1; i < samples.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i + 1));
        if (kResidentMemoryIsOurs) {
            EXPECT_LE(samples[i].residentBytes, first.residentBytes + kResidentSwing);
        }
        EXPECT_LE(samples[i].openDescriptors, first.openDescriptors);
        EXPECT_LE(samples[i].threads, first.threads);
    }
}

}  // namespace
