/*
 * Plays a ReplayScript back as a device on the simulated bus. OnPlugged attaches and sends the
 * captured opening. Each bulk OUT is checked against the next captured host frame; on a match, the
 * step's IN transfers are sent and, where the capture rebooted, the device leaves the bus and
 * rejoins it. Control transfers are looked up by their 8 setup bytes. The first mismatch is
 * recorded in the outcome under the mutex, and the device then leaves the bus for good.
 */
#include "sim/replay/ReplayDevice.h"

#include "sim/bus/SimLink.h"
#include "sim/replay/FrameDifference.h"

#include <algorithm>
#include <cstdio>

namespace Mirlo::USB::Platform {

namespace {

std::string DescribeSetup(const SetupPacket& setup)
{
    char text[96];
    std::snprintf(text, sizeof text,
                  "request type 0x%02x, request %u, value 0x%04x, index 0x%04x, length %u",
                  setup.requestType, setup.request, setup.value, setup.index, setup.length);
    return text;
}

}  // namespace

CReplayDevice::CReplayDevice(ReplayScript script, std::chrono::milliseconds offBus)
    : m_script(std::move(script))
    , m_offBus(offBus)
{
    // This count is fixed from the script, so Complete compares the matches against every captured
    // host frame.
    m_outcome.framesCaptured = m_script.steps.size();
}

CReplayDevice::Outcome CReplayDevice::GetOutcome() const
{
    const std::lock_guard lock(m_mutex);
    return m_outcome;
}

void CReplayDevice::OnPlugged(std::shared_ptr<CSimLink> link)
{
    m_link = std::move(link);
    m_link->Attach();
    Send(m_script.opening);
}

std::vector<PipeInfo> CReplayDevice::GetPipes()
{
    return m_script.pipes;
}

void CReplayDevice::OnUnplugged()
{
    m_link.reset();
}

std::optional<std::vector<uint8_t>> CReplayDevice::OnControl(const SetupPacket& setup,
                                                             std::span<const uint8_t>)
{
    const std::array<uint8_t, 8> bytes = SetupBytes(setup);
    const auto same = [&bytes](const ReplayControl& control) { return control.setup == bytes; };
    const auto& controls = m_script.controls;
    // The search runs from just after the last answered control, then from the start. With
    // controls A, B, A, three requests for A get the first A, then the second, then the first
    // again.
    auto found = std::find_if(controls.begin() + static_cast<std::ptrdiff_t>(m_nextControl),
                              controls.end(), same);
    if (found == controls.end())
        found = std::find_if(controls.begin(), controls.end(), same);
    if (found == controls.end()) {
        End("the host's control transfer (" + DescribeSetup(setup) + ") is not in the capture");
        return std::nullopt;
    }
    m_nextControl = static_cast<std::size_t>(found - controls.begin()) + 1;
    // A captured stall counts as a found answer: it is refused again as a stall and does not end
    // the replay.
    if (found->stalled)
        return std::nullopt;
    return found->answer;
}

void CReplayDevice::OnBulkOut(uint8_t, std::vector<uint8_t> transfer)
{
    std::size_t next = 0;
    {
        const std::lock_guard lock(m_mutex);
        // After the replay has ended, later writes are dropped unanswered.
        if (!m_outcome.mismatch.empty())
            return;
        next = m_outcome.framesMatched;
    }
    if (next >= m_script.steps.size()) {
        // Passing an empty captured side makes the report show the host's frame from byte 0.
        End("host frame " + std::to_string(next + 1) + " goes beyond the capture's " +
            std::to_string(m_script.steps.size()) + " frames\n" + DescribeDifference({}, transfer));
        return;
    }
    const ReplayStep& step = m_script.steps[next];
    if (!SameFrame(step.frame, transfer)) {
        End("host frame " + std::to_string(next + 1) + " differs from the capture's (record " +
            std::to_string(step.record) + "), " + DescribeDifference(step.frame, transfer));
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        ++m_outcome.framesMatched;
    }
    Send(step.replies);
    if (step.leavesBus)
        LeaveBus(m_offBus, true);
}

void CReplayDevice::Send(const std::vector<ReplayIn>& data)
{
    for (const ReplayIn& in : data)
        m_link->SendIn(in.pipeId, in.data);
}

void CReplayDevice::LeaveBus(std::chrono::milliseconds offBus, bool comesBack)
{
    // At the bus's next turn, so that what was sent before is on its way.
    m_link->Schedule(std::chrono::milliseconds(0), [link = m_link] { link->Detach(); });
    // Both lambdas hold their own copy of the link, so they still run after OnUnplugged resets
    // m_link. The reattach after offBus stands for the captured reboot.
    if (comesBack)
        m_link->Schedule(offBus, [link = m_link] { link->Attach(); });
}

void CReplayDevice::End(std::string why)
{
    {
        const std::lock_guard lock(m_mutex);
        m_outcome.mismatch = std::move(why);
    }
    LeaveBus({}, false);
}

}  // namespace Mirlo::USB::Platform
