#include "SampleEvents.h"

#include "testkit/EventLoop.h"
#include "usb/EventHandlerEx.h"
#include "usb/USBEvents.h"

#include <gtest/gtest.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Mirlo::USB;
using Mirlo::CEventHandlerEx;
using Mirlo::Test::ExpectSameEvent;
using Mirlo::Test::MakeSampleEvents;
using Mirlo::Test::PumpEventsUntil;

constexpr int kHandlerId = 7;

// Where each delivery went, in order, and on which thread.
struct Deliveries {
    std::vector<std::string> handlers;
    std::vector<std::thread::id> threads;
    std::vector<std::unique_ptr<wxEvent>> atEnd;  // copies of what reached the last handler
};

// Binds a recorder for the sample event types on any handler; it passes events on unless it is
// the consumer, and keeps a copy of what it sees when it is the end of the chain.
void Record(wxEvtHandler& handler, const std::string& name, Deliveries& log, bool consume,
            bool isEnd)
{
    const auto record = [&log, name, consume, isEnd](CEvent& event) {
        log.handlers.push_back(name);
        log.threads.push_back(std::this_thread::get_id());
        if (isEnd) {
            log.atEnd.emplace_back(event.Clone());
        }
        event.Skip(!consume);
    };
    handler.Bind(EVT_USB_DEVICE_BUSY, record);
    handler.Bind(EVT_USB_STREAM_ERROR, record);
    handler.Bind(EVT_USB_STREAM_DATA, record);
}

struct ChainCase {
    const char* name;
    bool withTarget;                   // T; without it the chain ends at the sending handler H
    std::vector<std::string> removed;  // listeners taken out after A, B and C were added
    std::string consumer;              // the handler that does not pass events on
    std::vector<std::string> expected;
};

const ChainCase kChainCases[] = {
    {"newest listener first", true, {}, "", {"C", "B", "A", "T"}},
    {"first handler consumes", true, {}, "C", {"C"}},
    {"middle handler consumes", true, {}, "B", {"C", "B"}},
    {"head removed", true, {"C"}, "", {"B", "A", "T"}},
    {"middle removed", true, {"B"}, "", {"C", "A", "T"}},
    {"last removed", true, {"A"}, "", {"C", "B", "T"}},
    {"all removed", true, {"B", "C", "A"}, "", {"T"}},
    {"no target", false, {}, "", {"C", "B", "A", "H"}},
    {"no target, middle removed", false, {"B"}, "", {"C", "A", "H"}},
    {"no target, all removed", false, {"A", "C", "B"}, "", {"H"}},
};

TEST(EventHandlerExChain, DeliversAlongTheListenerChain)
{
    for (const ChainCase& c : kChainCases) {
        SCOPED_TRACE(c.name);
        Deliveries log;
        CEventHandlerEx sender(kHandlerId);
        std::map<std::string, wxEvtHandler> listeners;
        wxEvtHandler target;
        const std::string end = c.withTarget ? "T" : "H";
        Record(c.withTarget ? target : sender, end, log, c.consumer == end, true);
        if (c.withTarget) {
            sender.SetTarget(&target);
        }
        for (const std::string name : {"A", "B", "C"}) {
            Record(listeners[name], name, log, c.consumer == name, false);
            sender.AddListener(&listeners[name]);
        }
        for (const std::string& name : c.removed) {
            wxEvtHandler& listener = listeners[name];
            EXPECT_TRUE(sender.RemoveListener(&listener));
            EXPECT_EQ(listener.GetNextHandler(), nullptr);
            EXPECT_EQ(listener.GetPreviousHandler(), nullptr);
        }

        CEvent event(EVT_USB_DEVICE_BUSY, 2, -1);
        sender.Send(event);
        EXPECT_TRUE(log.handlers.empty()) << "delivered before the event loop ran";
        // One pending event is offered to the whole chain at once.
        ASSERT_TRUE(PumpEventsUntil([&] { return !log.handlers.empty(); }));
        EXPECT_EQ(log.handlers, c.expected);
        if (c.consumer.empty()) {
            ASSERT_EQ(log.atEnd.size(), 1u);
            EXPECT_EQ(log.atEnd[0]->GetId(), kHandlerId);
        }
    }
}

// Target T with listeners 1 and then 2, so events travel 2, 1, T.
class EventHandlerExTwoListeners : public testing::Test {
protected:
    EventHandlerExTwoListeners()
    {
        Record(target, "T", log, false, true);
        Record(first, "1", log, false, false);
        Record(second, "2", log, false, false);
        sender.SetTarget(&target);
        sender.AddListener(&first);
        sender.AddListener(&second);
    }

    Deliveries log;
    CEventHandlerEx sender{kHandlerId};
    wxEvtHandler target, first, second;
};

TEST_F(EventHandlerExTwoListeners, RemovingAStrangerChangesNothing)
{
    wxEvtHandler stranger;
    EXPECT_FALSE(sender.RemoveListener(&stranger));
    EXPECT_FALSE(sender.RemoveListener(&sender));
    EXPECT_TRUE(sender.RemoveListener(&second));
    EXPECT_FALSE(sender.RemoveListener(&second));
    sender.AddListener(&second);  // back in, at the head again

    CEvent event(EVT_USB_DEVICE_BUSY, 2, -1);
    sender.Send(event);
    ASSERT_TRUE(PumpEventsUntil([&] { return !log.handlers.empty(); }));
    EXPECT_EQ(log.handlers, (std::vector<std::string>{"2", "1", "T"}));
}

TEST_F(EventHandlerExTwoListeners, WorkerEventsArriveOnTheMainThreadInOrder)
{
    std::atomic<bool> sent = false;
    std::thread worker([this, &sent] {
        for (const auto& event : MakeSampleEvents(-1)) {
            sender.Send(*event);
        }
        sent = true;
    });
    const auto expected = MakeSampleEvents(kHandlerId);
    // The loop must outlive the worker's last Send, which wakes it after queueing.
    const bool arrived =
        PumpEventsUntil([&] { return sent && log.atEnd.size() == expected.size(); });
    worker.join();
    ASSERT_TRUE(arrived);

    EXPECT_EQ(log.handlers,
              (std::vector<std::string>{"2", "1", "T", "2", "1", "T", "2", "1", "T"}));
    for (const std::thread::id thread : log.threads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        ExpectSameEvent(*expected[i], *log.atEnd[i]);
    }
}

// A listener comes and goes on the main thread while a worker keeps sending: every event is
// handled exactly once, by the listener or by the target. The worker waits for the chain to change
// between batches, since a timer of 1 ms may tick only every 15 ms or so (Windows) and the events
// would otherwise all be sent before the first change.
TEST(EventHandlerExThreads, ChainMayChangeWhileAWorkerSends)
{
    constexpr int kEvents = 400;
    constexpr int kBatch = 50;
    CEventHandlerEx sender(kHandlerId);
    wxEvtHandler target, listener;
    std::vector<int> handled;
    const auto consume = [&handled](CEvent& event) { handled.push_back(event.GetSlot()); };
    target.Bind(EVT_USB_DEVICE_ARRIVED, consume);
    listener.Bind(EVT_USB_DEVICE_ARRIVED, consume);
    sender.SetTarget(&target);

    bool listening = false;
    std::atomic<int> changes = 0;
    wxTimer churn;
    churn.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (listening) {
            EXPECT_TRUE(sender.RemoveListener(&listener));
        } else {
            sender.AddListener(&listener);
        }
        listening = !listening;
        ++changes;
    });
    churn.Start(1);

    std::atomic<bool> sent = false;
    std::thread worker([&sender, &sent, &changes] {
        for (int slot = 0; slot < kEvents; ++slot) {
            if (slot % kBatch == 0) {
                const int seen = changes;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (changes == seen && std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            CEvent event(EVT_USB_DEVICE_ARRIVED, slot, -1);
            sender.Send(event);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        sent = true;
    });
    const bool arrived = PumpEventsUntil([&] { return sent && handled.size() >= kEvents; });
    worker.join();
    churn.Stop();
    if (listening) {
        sender.RemoveListener(&listener);
    }
    ASSERT_TRUE(arrived);
    EXPECT_GE(changes, kEvents / kBatch);

    std::vector<int> expected(kEvents);
    std::iota(expected.begin(), expected.end(), 0);
    std::sort(handled.begin(), handled.end());
    EXPECT_EQ(handled, expected);
}

}  // namespace
