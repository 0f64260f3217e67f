#pragma once

#include "testkit/AllocationCount.h"
#include "update/Progress.h"
#include "update/UpdateDoneSink.h"

#include <chrono>
#include <cstdint>
#include <ctime>

namespace Bench {

using Mirlo::Test::AllocationCounts;
using Mirlo::Test::AllocationsSoFar;
using Mirlo::Test::ThreadHostAllocationsSoFar;

// The CPU time of a thread's clock, in seconds.
double ThreadCpuSeconds(clockid_t clock);
// Context switches of all the process's threads so far, asked for and forced.
uint64_t ContextSwitches();

// The heap allocations so far: the host's on all threads and on the calling one, the bus's.
struct AllocationMark {
    AllocationCounts all = AllocationsSoFar();
    uint64_t thread = ThreadHostAllocationsSoFar();
};

// How many allocations were made between two marks, and over how many blocks.
struct AllocationSpan {
    uint64_t host = 0;
    uint64_t gui = 0;  // the thread that made the marks
    uint64_t bus = 0;
    uint64_t blocks = 0;

    AllocationSpan& operator+=(const AllocationSpan& other);
};

AllocationSpan Between(const AllocationMark& start, const AllocationMark& end, uint64_t blocks);

// What the window learns of an update, and of its data phase: when it starts and ends, how many
// blocks were acknowledged, what it cost meanwhile (CPU time, the bus thread's apart, context
// switches), and the allocations made: over the whole phase, and in its steady state, from the
// first data block's acknowledgement to the last one's, without the transfer's begin and end.
class CDataPhaseWatch : public IProgress, public IUpdateDoneSink {
public:
    void OnUpdateDone() override {}
    void ShowMessage(const wxString& text) override;
    void SetProgress(int percent) override;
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
    using Clock = std::chrono::steady_clock;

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

}  // namespace Bench
