/*
 * Runs the shared stress scenario: frames exchanged while instruments come and go with transfers
 * pending.
 */
#include "ManagerStress.h"

#include <gtest/gtest.h>

namespace {

using Mirlo::Test::StressTest;

TEST_F(StressTest, ThousandsOfFramesWhileInstrumentsComeAndGoWithTransfersPending)
{
    TalkWhileInstrumentsComeAndGo(8, 250);
}

}  // namespace
