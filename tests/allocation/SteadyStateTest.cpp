// Once warm, what the host does for every block of an update allocates nothing, on any thread: a
// worker's news of a transfer reaching the port through the duplex stream, the manager's re-arm
// message reaching it through the queued message window, the event objects that the hand-offs
// wait on, and the reply time-out that each reply restarts.
#include "sim/bus/SimBus.h"
#include "testkit/AllocationCount.h"
#include "testkit/EventLoop.h"
#include "update/TimeoutHandler.h"
#include "usb/Factory.h"
#include "usb/StreamDuplex.h"
#include "usb/USBEvents.h"
#include "usb/capture/CaptureWriter.h"
#include "usb/capture/CapturedDevice.h"
#include "usb/platform/EventObject.h"
#include "usb/platform/QueuedMessageWindow.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Mirlo::USB;
using Mirlo::Test::PumpEventsUntil;
using Platform::CEventObject;

// Enough rounds for every store to grow to the size that the steady state needs.
constexpr int kWarmRounds = 16;
constexpr int kRounds = 200;

// A worker thread that answers each go with a call of its task, as the manager's worker answers
// each completion with a stream callback, and counts what it allocates.
class CWorker {
public:
    explicit CWorker(std::function<void()> task)
        : m_task(std::move(task))
        , m_thread([this] { Run(); })
    {
    }
    ~CWorker()
    {
        m_stop.Set();
        m_thread.join();
    }

    void Go() { m_go.Set(); }
    // As of its last task's end.
    uint64_t Allocations() const { return m_allocations; }

private:
    void Run()
    {
        CEventObject* const events[] = {&m_stop, &m_go};
        while (Platform::WaitForAny(events).index == 1) {
            m_task();
            m_allocations = Mirlo::Test::ThreadHostAllocationsSoFar();
        }
    }

    std::function<void()> m_task;
    CEventObject m_stop{CEventObject::ResetMode::Manual};
    CEventObject m_go{CEventObject::ResetMode::Auto};
    std::atomic<uint64_t> m_allocations{0};
    std::thread m_thread;
};

// The allocations of the GUI thread and of the worker, if any, over the rounds after the warm
// ones: the fewest of up to kAttempts runs of kRounds rounds. An allocation made for every block
// shows in every run; the toolkit's event loop allocates now and then on its own when the machine
// is busy (seen under the sanitizers with other builds running), which one clean run rules out.
// Other threads (the manager's idle workers, starting up) are no part of the hand-off.
uint64_t AllocationsOfSteadyRounds(const std::function<void()>& round,
                                   const CWorker* worker = nullptr)
{
    constexpr int kAttempts = 3;
    for (int i = 0; i < kWarmRounds; ++i)
        round();
    const auto allocations = [worker] {
        return Mirlo::Test::ThreadHostAllocationsSoFar() +
               (worker != nullptr ? worker->Allocations() : 0);
    };
    uint64_t fewest = UINT64_MAX;
    for (int attempt = 0; attempt < kAttempts && fewest > 0; ++attempt) {
        const uint64_t before = allocations();
        for (int i = 0; i < kRounds; ++i)
            round();
        fewest = std::min(fewest, allocations() - before);
    }
    return fewest;
}

TEST(SteadyState, AStreamsTransferNewsReachesThePortWithoutAnAllocation)
{
    Platform::CSimBus bus;
    wxEvtHandler window;
    CFactory factory(&window, -1, bus);
    wxEvtHandler port;
    struct Heard {
        int written = 0;
        int answers = 0;
        int answerBytes = 0;
    } heard;
    port.Bind(EVT_USB_STREAM_WRITTEN, [&heard](CIOEvent&) { ++heard.written; });
    port.Bind(EVT_USB_STREAM_DATA, [&heard](CIOEvent& event) {
        ++heard.answers;
        heard.answerBytes += static_cast<int>(event.GetSize());
    });
    CStreamDuplex stream(factory, USBDeviceFilter{}, &port, -1);
    const std::array<uint8_t, 22> answer{0, 0, 0, 22};
    // A block written and its answer read.
    CWorker worker([&stream, &answer] {
        stream.OnWriteDone({USBResultCode::Success, 0}, 49'152, 1, 0);
        stream.OnReadData({USBResultCode::Success, 0}, answer.data(), answer.size());
    });

    const uint64_t allocations = AllocationsOfSteadyRounds(
        [&heard, &worker] {
            const int answered = heard.answers;
            worker.Go();
            ASSERT_TRUE(PumpEventsUntil([&heard, answered] { return heard.answers > answered; }));
        },
        &worker);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(heard.written, heard.answers);
    EXPECT_EQ(heard.answerBytes, heard.answers * static_cast<int>(answer.size()));
}

class CCountingSink final : public Platform::IMessageSink {
public:
    void OnDeviceChange() override {}
    void OnSuspend() override {}
    void OnResume() override {}
    void OnPostedMessage(uint32_t message, uintptr_t param) override
    {
        ++posted;
        lastMessage = message;
        lastParam = param;
    }

    int posted = 0;
    uint32_t lastMessage = 0;
    uintptr_t lastParam = 0;
};

TEST(SteadyState, AReArmMessageReachesTheManagerWithoutAnAllocation)
{
    CCountingSink sink;
    Platform::CQueuedMessageWindow window(sink);
    CWorker worker([&window] { EXPECT_EQ(window.Post(0x0401, 3), 0); });

    const uint64_t allocations = AllocationsOfSteadyRounds(
        [&sink, &worker] {
            const int posted = sink.posted;
            worker.Go();
            ASSERT_TRUE(PumpEventsUntil([&sink, posted] { return sink.posted > posted; }));
        },
        &worker);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(sink.lastMessage, 0x0401u);
    EXPECT_EQ(sink.lastParam, 3u);
}

class CReplyClient final : public Mirlo::Port::CTimeoutHandler {
public:
    void OnTimeout() override { ++timedOut; }

    // A reply that leads to the next request.
    void Reply()
    {
        const CReplyScope reply(*this);
        StopTimeout();
        StartTimeout(kReplyTimeoutMs);
    }

    int timedOut = 0;
};

TEST(SteadyState, AReplyRestartsTheTimeOutWithoutAnAllocation)
{
    CReplyClient client;
    client.StartTimeout(Mirlo::Port::CTimeoutHandler::kReplyTimeoutMs);
    EXPECT_EQ(AllocationsOfSteadyRounds([&client] { client.Reply(); }), 0u);
    EXPECT_TRUE(client.IsRunning());
    EXPECT_EQ(client.timedOut, 0);
}

TEST(SteadyState, ABlockGoesIntoTheCaptureWithoutAnAllocation)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "lumaro-allocation-test.pcapng";
    {
        auto writer = std::make_shared<Capture::CCaptureWriter>(file);
        Capture::CCapturedDevice device(writer, 1);
        const std::vector<uint8_t> block(49'152, 0x5A);
        // A block written and its answer read, as the capture records them.
        const uint64_t allocations = AllocationsOfSteadyRounds([&device, &block] {
            const uint64_t write = device.PipeRequest(0x02, block);
            device.PipeCompletion(write, 0x02, {static_cast<uint32_t>(block.size()), 0}, {});
            const uint64_t read = device.PipeRequest(0x82, {});
            device.PipeCompletion(read, 0x82, {22, 0}, std::span(block).first(64));
        });
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(writer->TakeTrouble(), "");
    }
    std::filesystem::remove(file);
}

}  // namespace
