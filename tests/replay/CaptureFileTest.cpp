// One capture of tests/captures, named by LUMARO_CAPTURE, played back to the update engine: the
// host says every frame that the capture holds, in order, and nothing more.
#include "tests/replay/ReplayOnBus.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Mirlo::Test {
namespace {

using CaptureFileTest = ReplayOnBusTest;

TEST_F(CaptureFileTest, TheHostSaysWhatTheCaptureHolds)
{
    const char* file = std::getenv("LUMARO_CAPTURE");
    ASSERT_NE(file, nullptr) << "LUMARO_CAPTURE names no capture";

    const auto outcome = Replay(USB::Platform::MakeReplayScript(ReadCaptureFile(file)));

    EXPECT_EQ(outcome.mismatch, "");
    EXPECT_EQ(outcome.framesMatched, outcome.framesCaptured);
    EXPECT_FALSE(engine.IsBusy());
}

}  // namespace
}  // namespace Mirlo::Test
