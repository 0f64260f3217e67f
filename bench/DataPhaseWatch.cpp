/*
 * Measures the update's data phase from the messages and progress reports it is shown. "Sending
 * update..." records starting marks for the clock, process CPU, bus-thread CPU, context switches
 * and allocations. Each progress report inside the phase counts one acknowledgement, and
 * "Restarting..." takes the differences from the starting marks. A narrower steady-state
 * allocation span runs from the kFirstBlockAck-th acknowledgement to the report of kAllSent.
 */
#include "bench/DataPhaseWatch.h"

#include <sys/resource.h>

namespace Bench {

double ThreadCpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

uint64_t ContextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // These are the voluntary and involuntary switches of the whole process, across all of its
    // threads.
    return static_cast<uint64_t>(usage.ru_nvcsw + usage.ru_nivcsw);
}

AllocationSpan& AllocationSpan::operator+=(const AllocationSpan& other)
{
    host += other.host;
    gui += other.gui;
    bus += other.bus;
    blocks += other.blocks;
    return *this;
}

AllocationSpan Between(const AllocationMark& start, const AllocationMark& end, uint64_t blocks)
{
    // Host and bus counts are process-wide, but thread counts only the calling thread and fills
    // gui, so both marks must be taken on the same thread.
    return {end.all.host - start.all.host, end.thread - start.thread, end.all.bus - start.all.bus,
            blocks};
}

void CDataPhaseWatch::ShowMessage(const wxString& text)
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
        // std::clock counts CPU time for the whole process, all threads together, unlike the
        // per-thread clock read for the bus.
        cpuSeconds = static_cast<double>(std::clock() - m_cpuStart) / CLOCKS_PER_SEC;
        busCpuSeconds = ThreadCpuSeconds(busClock) - m_busCpuStart;
        switches = ContextSwitches() - m_switchesStart;
        blocks = m_acks - 1;  // the transfer begin is acknowledged like an empty block
        phase = Between(m_phaseStart, AllocationMark(), blocks);
        m_inPhase = false;
    }
}

void CDataPhaseWatch::SetProgress(int percent)
{
    // Progress reported outside the phase counts for nothing.
    if (!m_inPhase)
        return;
    ++m_acks;
    // The steady span counts as its blocks only the acknowledgements after the first block's,
    // m_acks - kFirstBlockAck.
    if (m_acks == kFirstBlockAck)
        m_steadyStart = AllocationMark();
    else if (percent == kAllSent)
        steady = Between(m_steadyStart, AllocationMark(), m_acks - kFirstBlockAck);
}

}  // namespace Bench
