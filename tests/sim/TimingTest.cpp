// The instrument's delays: each step waits its knob, one request at a time, never at once inside
// the call that brought the request; the realistic knobs make an update of about 15 s.
#include "package/ByteSum16.h"
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "sim/lumaro/SimLumaro.h"
#include "testkit/EventLoop.h"
#include "tests/sim/ScriptedHost.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace Ctrl = Kesta::Protocol::Ctrl;
namespace IT = Kesta::Protocol::IT;
using Bytes = std::vector<uint8_t>;
using Mirlo::Test::MakeFrame;
using SimTest::UpdatePackage;

// Time that passes only when the test says so: tasks run in the order they fall due.
class CVirtualClock final : public Sim::IScheduler {
public:
    // Tasks are keyed by due time and then by a global sequence number. At now = 100, two
    // Schedule(20) calls fall due at 120 and run in the order they were scheduled.
    void Schedule(uint32_t delayMs, std::function<void()> task) override
    {
        m_tasks.emplace(std::pair{m_now + delayMs, m_sequence++}, std::move(task));
    }

    // Runs the next task due; false when there is none.
    bool RunNext()
    {
        if (m_tasks.empty())
            return false;
        // The task is removed before it runs, so it may schedule further tasks, even with delay 0.
        // Time only moves forward, because new tasks are never due before now.
        auto next = m_tasks.extract(m_tasks.begin());
        m_now = next.key().first;
        next.mapped()();
        return true;
    }

    // Also runs tasks that other tasks schedule, so it never returns while tasks keep rescheduling
    // themselves.
    void RunAll()
    {
        while (RunNext()) {
        }
    }

    uint64_t Now() const { return m_now; }
    bool IsIdle() const { return m_tasks.empty(); }

private:
    uint64_t m_now = 0;
    uint64_t m_sequence = 0;
    std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> m_tasks;
};

// The host's side, noting when things happened; a test may react to them.
class CTimedHost final : public Sim::IHostLink {
public:
    // The clock is held by reference and must outlive the host.
    explicit CTimedHost(const CVirtualClock& clock) : m_clock(clock) {}

    enum class Event {
        Attached,
        Detached,
        Answered
    };

    void OnAttach(const Sim::UsbIdentity&) override { Note(attached, Event::Attached); }
    void OnDetach() override { Note(detached, Event::Detached); }
    void OnFrame(std::vector<uint8_t> frame) override
    {
        frames.push_back(Mirlo::Test::SplitFrame(frame).value());
        Note(answered, Event::Answered);
    }

    std::vector<uint64_t> attached;
    std::vector<uint64_t> detached;
    std::vector<uint64_t> answered;
    std::vector<Mirlo::Test::FrameParts> frames;
    std::function<void(Event)> onEvent;

private:
    void Note(std::vector<uint64_t>& times, Event event)
    {
        // The time is recorded before onEvent runs, so a handler that reacts already sees this
        // event's time in the list.
        times.push_back(m_clock.Now());
        if (onEvent)
            onEvent(event);
    }

    const CVirtualClock& m_clock;
};

void AppendBE(Bytes& out, uint32_t value, int bytes)
{
    // Most significant byte first: value 0x0102 with 2 bytes appends 0x01, 0x02.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes CtrlFrame(uint32_t msgId, Bytes body = {})
{
    return MakeFrame(Ctrl::CCtrlBase::kProtocolId, Ctrl::CCtrlBase::kVersion, msgId, body);
}

Bytes ITFrame(uint32_t msgId, Bytes body = {})
{
    return MakeFrame(IT::CITBase::kProtocolId, 3, msgId, body);
}

Bytes EraseFrame(uint32_t sector)
{
    Bytes body;
    AppendBE(body, 0, 2);  // memory
    AppendBE(body, 0, 2);  // region
    AppendBE(body, sector, 4);
    return ITFrame(IT::CReqErase::kId, body);
}

Bytes BeginFrame(uint32_t address, uint32_t length)
{
    Bytes body;
    AppendBE(body, 0, 4);  // memory, region
    AppendBE(body, address, 4);
    AppendBE(body, length, 4);
    return ITFrame(IT::CReqXfrBegin::kId, body);
}

Bytes DataFrame(std::span<const uint8_t> data)
{
    // Body is a u32 length followed by the data bytes themselves.
    Bytes body;
    AppendBE(body, static_cast<uint32_t>(data.size()), 4);
    body.insert(body.end(), data.begin(), data.end());
    return ITFrame(IT::CReqXfrData::kId, body);
}

constexpr uint32_t kFlashStart = Sim::FlashGeometry{}.start;

class SimTimingTest : public ::testing::Test {
protected:
    Sim::Config WithTiming(const Sim::Timing& timing)
    {
        Sim::Config config;
        config.timing = timing;
        config.scenario.display = Sim::DisplayKind::Absent;
        return config;
    }

    // Sends the frame and runs the clock until its answer leaves; returns how long that took.
    uint64_t AnswerTime(Sim::CSimLumaro& instrument, const Bytes& frame)
    {
        const uint64_t start = clock.Now();
        const size_t answers = host.answered.size();
        instrument.ReceiveFrame(frame);
        // Runs one task at a time and stops as soon as an answer is noted or no task is left. When
        // nothing answers, the EXPECT fails and the time of every remaining task is returned.
        while (host.answered.size() == answers && clock.RunNext()) {
        }
        EXPECT_GT(host.answered.size(), answers) << "no answer";
        return clock.Now() - start;
    }

    CVirtualClock clock;
    CTimedHost host{clock};
};

TEST_F(SimTimingTest, EachStepWaitsItsOwnKnob)
{
    Sim::CSimLumaro instrument(WithTiming({1, 20, 300, 4000, 50000}), clock, host);
    instrument.PlugIn();
    // The tests below show each answer costs the first knob plus its step's own knob. The query
    // takes 1, the erase 1 + 20 = 21, the transfer begin 1, and a data block 1 + 300 = 301.
    EXPECT_EQ(AnswerTime(instrument, CtrlFrame(Ctrl::CQryVersion::kId)), 1u);

    const uint64_t rebooted = clock.Now();
    instrument.ReceiveFrame(CtrlFrame(Ctrl::CReqReboot::kId, {Ctrl::kFirmwareUpdate}));
    clock.RunAll();
    EXPECT_EQ(host.detached, std::vector<uint64_t>{rebooted + 4000});
    // The first attach comes from PlugIn at time 0. The second comes after the reboot's 4000 ms to
    // detach plus 50000 ms to return.
    EXPECT_EQ(host.attached, (std::vector<uint64_t>{0, rebooted + 4000 + 50000}));

    EXPECT_EQ(AnswerTime(instrument, EraseFrame(0)), 21u);
    EXPECT_EQ(AnswerTime(instrument, BeginFrame(kFlashStart, 4)), 1u);
    EXPECT_EQ(AnswerTime(instrument, DataFrame(Bytes{1, 2, 3, 4})), 301u);
}

TEST_F(SimTimingTest, RequestsAreAnsweredOneAtATimeInOrder)
{
    Sim::CSimLumaro instrument(WithTiming({1, 20, 0, 0, 0}), clock, host);
    instrument.PlugIn();
    instrument.ReceiveFrame(CtrlFrame(Ctrl::CReqReboot::kId, {Ctrl::kFirmwareUpdate}));
    clock.RunAll();
    // Clears what the reboot produced, so only the three requests below are counted.
    host.answered.clear();
    host.frames.clear();

    const uint64_t start = clock.Now();
    instrument.ReceiveFrame(EraseFrame(0));
    instrument.ReceiveFrame(ITFrame(IT::CQryInfo::kId));
    instrument.ReceiveFrame(CtrlFrame(Ctrl::CQryVersion::kId));
    clock.RunAll();
    ASSERT_EQ(host.frames.size(), 3u);
    EXPECT_EQ(host.frames[0].msgId, IT::CAckErase::kId);
    EXPECT_EQ(host.frames[1].msgId, IT::CRpyInfo::kId);
    EXPECT_EQ(host.frames[2].msgId, Ctrl::CRpyVersion::kId);
    // The erase is answered after 21 ms. Each later request waits for the previous one to finish
    // and then takes its own 1 ms, giving 22 and 23.
    EXPECT_EQ(host.answered, (std::vector<uint64_t>{start + 21, start + 22, start + 23}));
}

TEST_F(SimTimingTest, WorkLeftWhenTheInstrumentGoesIsDropped)
{
    auto instrument = std::make_unique<Sim::CSimLumaro>(WithTiming({5, 0, 0, 0, 0}), clock, host);
    instrument->PlugIn();
    instrument->ReceiveFrame(CtrlFrame(Ctrl::CQryVersion::kId));
    // The answer still queued for the first query must not reach the host after the unplug.
    instrument->Unplug();
    instrument->ReceiveFrame(CtrlFrame(Ctrl::CQryVersion::kId));  // nobody is there to get it
    clock.RunAll();
    EXPECT_TRUE(host.frames.empty());

    instrument->PlugIn();
    instrument->ReceiveFrame(CtrlFrame(Ctrl::CQryVersion::kId));
    // Destroying the instrument with an answer pending; the clock still runs what is left, and the
    // test checks that nothing arrives.
    instrument.reset();
    clock.RunAll();
    EXPECT_TRUE(host.frames.empty());
}

// A host that sends the next request of its list as soon as the previous one was answered, or,
// after a reboot request, as soon as the instrument is back.
TEST_F(SimTimingTest, RealisticKnobsUpdateTheCarriedPackageInAboutFifteenSeconds)
{
    const auto& package = UpdatePackage();
    const auto size = static_cast<uint32_t>(package.size());
    struct Step {
        Bytes frame;
        bool waitsForReboot = false;
    };
    std::vector<Step> steps;
    for (uint8_t component :
         {Ctrl::kFirmwareOS, Ctrl::kFirmwareBoot, Ctrl::kFirmwareUpdate, Ctrl::kFirmwareTP})
        steps.push_back({CtrlFrame(Ctrl::CQryVersionSpec::kId, {component})});
    steps.push_back({CtrlFrame(Ctrl::CQryVersion::kId)});
    steps.push_back({CtrlFrame(Ctrl::CReqReboot::kId, {Ctrl::kFirmwareUpdate}), true});
    steps.push_back({CtrlFrame(Ctrl::CQryVersion::kId)});
    steps.push_back({CtrlFrame(Ctrl::CQryProtocol::kId)});
    steps.push_back({ITFrame(IT::CQryInfo::kId)});
    // Assumes 65,536-byte sectors; a 4,194,304-byte package would need 64 erase requests.
    const uint32_t sectors = (size + 65535) / 65536;
    for (uint32_t sector = 0; sector < sectors; ++sector)
        steps.push_back({EraseFrame(sector)});
    steps.push_back({BeginFrame(kFlashStart, size)});
    // The same block size as CScriptedHost::Transfer when the port limit is Sim::kMaxMessageSize.
    constexpr uint32_t kBlock = Sim::kMaxMessageSize - 22;
    for (uint32_t sent = 0; sent < size; sent += kBlock) {
        const uint32_t length = std::min(kBlock, size - sent);
        steps.push_back({DataFrame(std::span(package).subspan(sent, length))});
    }
    Bytes checksum;
    AppendBE(checksum, ByteSum16(package.data(), size, 0), 2);
    steps.push_back({ITFrame(IT::CReqXfrEnd::kId, checksum)});
    steps.push_back({CtrlFrame(Ctrl::CReqReboot::kId, {Ctrl::kFirmwareOS}), true});

    Sim::CSimLumaro instrument(WithTiming(Sim::Timing::Realistic()), clock, host);
    size_t next = 0;
    bool waitingForReboot = false;
    const auto sendNext = [&] {
        if (next < steps.size()) {
            // Set before sending, so the event handler knows whether to wait for an answer or for
            // the instrument to reattach.
            waitingForReboot = steps[next].waitsForReboot;
            instrument.ReceiveFrame(steps[next++].frame);
        }
    };
    using Event = CTimedHost::Event;
    host.onEvent = [&](Event event) {
        if (event == (waitingForReboot ? Event::Attached : Event::Answered))
            clock.Schedule(0, sendNext);
    };
    instrument.PlugIn();
    clock.Schedule(0, sendNext);
    clock.RunAll();

    EXPECT_EQ(next, steps.size());
    EXPECT_EQ(instrument.GetInstalledOs(), (Sim::FirmwareVersion{166, 2934}));
    // Two reboots: one into update mode and one back to the OS.
    EXPECT_EQ(instrument.GetRebootCount(), 2u);
    // A host that never keeps the instrument waiting: the whole update is the instrument's time.
    EXPECT_EQ(instrument.GetBusyTime(), std::chrono::milliseconds(clock.Now()));
    const double seconds = static_cast<double>(clock.Now()) / 1000;
    EXPECT_GT(seconds, 13.0);
    EXPECT_LT(seconds, 17.0);
    RecordProperty("simulated_update_seconds", std::to_string(seconds));
}

// Through the link: answers arrive through the event loop, never inside the host's send, and
// delays run on real timers.
TEST(SimLinkTimingTest, AnswersComeThroughTheEventLoopAfterTheirDelay)
{
    // Zero delay is included, to show that even an immediate answer goes through the event loop.
    for (uint32_t replyMs : {0u, 30u}) {
        SCOPED_TRACE(replyMs);
        Sim::Config config;
        config.timing.replyMs = replyMs;
        SimTest::CScriptedHost host(config);
        host.instrument.PlugIn();
        ASSERT_TRUE(Mirlo::Test::PumpEventsUntilIdle());

        Ctrl::CQryVersion query(host.ctrl);
        const auto sent = std::chrono::steady_clock::now();
        host.ctrl.Send(query);
        // Nothing may be on the wire yet, so the answer cannot have been produced inside Send.
        EXPECT_TRUE(host.instrument.GetWire().empty()) << "handled inside the send";
        ASSERT_TRUE(Mirlo::Test::PumpEventsUntil([&] { return !host.ctrl.received.empty(); }));
        // Real elapsed time must be at least the configured reply delay.
        EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(replyMs));
        EXPECT_EQ(host.ctrl.received[0].msgId, Ctrl::CRpyVersion::kId);
    }
}

}  // namespace
