#include "app/windows/ExecutionStateSleepInhibitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the inhibitor asked of the system, in order.
std::vector<EXECUTION_STATE> g_requests;

EXECUTION_STATE WINAPI RecordRequest(EXECUTION_STATE state)
{
    g_requests.push_back(state);
    return ES_CONTINUOUS;
}

constexpr EXECUTION_STATE kAwake = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;

TEST(ExecutionStateSleepInhibitor, AsksForTheSystemUntilAllowedOrGone)
{
    g_requests.clear();
    {
        CExecutionStateSleepInhibitor inhibitor(&RecordRequest);
        inhibitor.Allow(false);
        inhibitor.Allow(true);
        inhibitor.Allow(false);
    }
    EXPECT_EQ(g_requests,
              (std::vector<EXECUTION_STATE>{kAwake, ES_CONTINUOUS, kAwake, ES_CONTINUOUS}));

    g_requests.clear();
    {
        CExecutionStateSleepInhibitor inhibitor(&RecordRequest);
        inhibitor.Allow(true);
    }
    EXPECT_EQ(g_requests, (std::vector<EXECUTION_STATE>{ES_CONTINUOUS}))
        << "nothing to give back when the computer was allowed to sleep";
}

// The system's own call: the state it holds for this thread is the one asked for.
TEST(ExecutionStateSleepInhibitor, SetsTheThreadsExecutionState)
{
    CExecutionStateSleepInhibitor inhibitor;
    inhibitor.Allow(false);
    EXPECT_EQ(SetThreadExecutionState(kAwake), kAwake);
    inhibitor.Allow(true);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS);
}

}  // namespace
