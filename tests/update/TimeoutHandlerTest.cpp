#include "testkit/EventLoop.h"
#include "update/TimeoutHandler.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class CCountingTimeout : public Mirlo::Port::CTimeoutHandler {
public:
    void OnTimeout() override { ++fired; }

    // As a client handles a reply: whatever it does, inside a reply scope.
    template <typename Handling>
    void HandleReply(Handling handling)
    {
        const CReplyScope reply(*this);
        handling();
    }

    int fired = 0;
};

TEST(TimeoutHandler, NotifyReachesOnTimeout)
{
    CCountingTimeout timeout;
    timeout.Notify();
    EXPECT_EQ(timeout.fired, 1);
}

TEST(TimeoutHandler, StartsOneShotRestartsAndStops)
{
    CCountingTimeout timeout;
    EXPECT_FALSE(timeout.IsRunning());

    ASSERT_TRUE(timeout.StartTimeout(Mirlo::Port::CTimeoutHandler::kReplyTimeoutMs));
    EXPECT_TRUE(timeout.IsRunning());
    EXPECT_TRUE(timeout.IsOneShot());
    EXPECT_EQ(timeout.GetInterval(), 60000);

    // A second request restarts the interval with its own length.
    ASSERT_TRUE(timeout.StartTimeout(30000));
    EXPECT_TRUE(timeout.IsRunning());
    EXPECT_EQ(timeout.GetInterval(), 30000);

    timeout.StopTimeout();
    EXPECT_FALSE(timeout.IsRunning());
    timeout.StopTimeout();  // stopping an idle timer is harmless
    EXPECT_FALSE(timeout.IsRunning());
    EXPECT_EQ(timeout.fired, 0);
}

TEST(TimeoutHandler, ExpiresOnceThroughTheEventLoop)
{
    CCountingTimeout timeout;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(timeout.StartTimeout(20));

    ASSERT_TRUE(Mirlo::Test::PumpEventsUntil([&] { return timeout.fired > 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 15ms);  // the timer's clock is not ours
    EXPECT_FALSE(timeout.IsRunning());

    // One shot: nothing more comes.
    Mirlo::Test::PumpEventsUntil([] { return false; }, 60ms);
    EXPECT_EQ(timeout.fired, 1);
}

TEST(TimeoutHandler, StoppedTimerNeverFires)
{
    CCountingTimeout timeout;
    ASSERT_TRUE(timeout.StartTimeout(10));
    timeout.StopTimeout();
    Mirlo::Test::PumpEventsUntil([] { return false; }, 40ms);
    EXPECT_EQ(timeout.fired, 0);
}

TEST(TimeoutHandler, FireTimerFiresOnlyARunningTimer)
{
    CCountingTimeout timeout;
    EXPECT_FALSE(Mirlo::Test::FireTimer(timeout));
    EXPECT_EQ(timeout.fired, 0);

    timeout.StartTimeout(Mirlo::Port::CTimeoutHandler::kReplyTimeoutMs);
    EXPECT_TRUE(Mirlo::Test::FireTimer(timeout));
    EXPECT_EQ(timeout.fired, 1);
    EXPECT_FALSE(timeout.IsRunning());
}

// A reply that leads to the next request restarts the time-out without restarting the toolkit's
// timer: the interval still counts from the second request, and firing still works at once.
TEST(TimeoutHandler, ReplyRestartMovesTheDeadline)
{
    using Clock = std::chrono::steady_clock;
    CCountingTimeout timeout;
    ASSERT_TRUE(timeout.StartTimeout(100));
    Mirlo::Test::PumpEventsUntil([] { return false; }, 60ms);

    const auto restarted = Clock::now();
    timeout.HandleReply([&] {
        timeout.StopTimeout();
        EXPECT_TRUE(timeout.StartTimeout(100));
    });
    EXPECT_TRUE(timeout.IsRunning());
    EXPECT_EQ(timeout.GetInterval(), 100);

    ASSERT_TRUE(Mirlo::Test::PumpEventsUntil([&] { return timeout.fired > 0; }));
    EXPECT_GE(Clock::now() - restarted, 100ms);
    EXPECT_FALSE(timeout.IsRunning());
    Mirlo::Test::PumpEventsUntil([] { return false; }, 60ms);
    EXPECT_EQ(timeout.fired, 1);

    timeout.StartTimeout(Mirlo::Port::CTimeoutHandler::kReplyTimeoutMs);
    timeout.HandleReply([&] {
        timeout.StopTimeout();
        timeout.StartTimeout(Mirlo::Port::CTimeoutHandler::kReplyTimeoutMs);
    });
    EXPECT_TRUE(Mirlo::Test::FireTimer(timeout));
    EXPECT_EQ(timeout.fired, 2);
}

// A reply that leads to no request leaves its time-out stopped once it has been handled.
TEST(TimeoutHandler, ReplyWithoutRequestStopsTheTimer)
{
    CCountingTimeout timeout;
    ASSERT_TRUE(timeout.StartTimeout(30));
    timeout.HandleReply([&] { timeout.StopTimeout(); });
    EXPECT_FALSE(timeout.IsRunning());
    Mirlo::Test::PumpEventsUntil([] { return false; }, 60ms);
    EXPECT_EQ(timeout.fired, 0);
}

}  // namespace
