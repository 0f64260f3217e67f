/*
 * Exercises CEventObject and WaitForAny: a table of zero-timeout waits checks which event is
 * reported and which get reset, an empty list is checked to fail, and a worker thread is woken
 * once per event set from the main thread.
 */
#include "usb/platform/EventObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace Mirlo::USB::Platform;
using namespace std::chrono_literals;
using Mode = CEventObject::ResetMode;

struct WaitCase {
    const char* name;
    std::vector<Mode> modes;
    std::vector<bool> setBefore;
    // setAfter gives each event's state after the wait, so it shows which event the wait reset.
    std::optional<std::size_t> winner;  // none: the wait times out
    std::vector<bool> setAfter;
};

const WaitCase kWaitCases[] = {
    {"nothing set times out",
     {Mode::Manual, Mode::Auto},
     {false, false},
     std::nullopt,
     {false, false}},
    {"manual winner stays set", {Mode::Manual, Mode::Auto}, {true, true}, 0, {true, true}},
    {"auto winner resets, the other keeps its state",
     {Mode::Auto, Mode::Auto},
     {true, true},
     0,
     {false, true}},
    {"lowest set index wins",
     {Mode::Manual, Mode::Auto, Mode::Manual},
     {false, true, true},
     1,
     {false, false, true}},
};

TEST(EventObject, WaitForAnyReportsTheLowestSetEventAndResetsOnlyThatOne)
{
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CEventObject>> events;
        std::vector<CEventObject*> waitOn;
        for (std::size_t i = 0; i < c.modes.size(); ++i) {
            events.push_back(std::make_unique<CEventObject>(c.modes[i], c.setBefore[i]));
            waitOn.push_back(events.back().get());
        }

        // A zero timeout only polls, so a case with nothing set returns TimedOut at once.
        const WaitResult result = WaitForAny(waitOn, 0ms);

        if (c.winner) {
            EXPECT_EQ(result.status, WaitStatus::Signalled);
            EXPECT_EQ(result.index, *c.winner);
        } else {
            EXPECT_EQ(result.status, WaitStatus::TimedOut);
        }
        for (std::size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(events[i]->IsSet(), c.setAfter[i]) << "event " << i;
    }
}

TEST(EventObject, WaitWithNothingToWaitForFails)
{
    EXPECT_EQ(WaitForAny({}, 0ms).status, WaitStatus::Failed);
}

// The shape of a transport worker: it sleeps until another thread sets one of its events.
TEST(EventObject, AWaitingThreadWakesForEachEventSetElsewhere)
{
    CEventObject stop(Mode::Manual);
    CEventObject work(Mode::Auto);
    std::vector<std::size_t> woken;
    std::thread worker([&] {
        CEventObject* const events[] = {&stop, &work};
        for (;;) {
            const WaitResult result = WaitForAny(events);
            woken.push_back(result.index);
            // Leaves on stop (index 0) or on any status other than Signalled.
            if (result.status != WaitStatus::Signalled || result.index == 0)
                return;
        }
    });

    for (int i = 0; i < 3; ++i) {
        // Waiting until the worker's wait clears the auto-reset event keeps two Sets from merging
        // into a single wake, which the expected 1, 1, 1 relies on.
        work.Set();
        while (work.IsSet())  // taken by the worker's wait
            std::this_thread::yield();
    }
    stop.Set();
    worker.join();

    EXPECT_EQ(woken, (std::vector<std::size_t>{1, 1, 1, 0}));
    // Manual reset: waking the worker does not clear stop.
    EXPECT_TRUE(stop.IsSet());
}

}  // namespace
