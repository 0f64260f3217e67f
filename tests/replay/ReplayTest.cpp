// A capture stands in for the instrument: the demo's capture of a whole update, played back to
// the update engine, ends in the same verified update; one reply changed makes the host say
// something else, and the replay reports both frames.
#include "tests/replay/ReplayOnBus.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Mirlo::Test {
namespace {

const std::filesystem::path kDemoCapture =
    std::filesystem::path(LUMARO_CAPTURES) / "demo-update.pcapng";

constexpr uint32_t kCtrl = 7;
constexpr uint32_t kRpyVersion = 1;
constexpr std::size_t kModeInBody = 4;
constexpr uint8_t kUpdateMode = 4;

using ReplayTest = ReplayOnBusTest;

TEST_F(ReplayTest, TheDemosCaptureOfAnUpdateEndsInTheSameVerifiedUpdate)
{
    const auto outcome = Replay(USB::Platform::MakeReplayScript(ReadCaptureFile(kDemoCapture)));

    EXPECT_EQ(outcome.mismatch, "");
    EXPECT_TRUE(outcome.Complete());
    EXPECT_GT(outcome.framesCaptured, 100u);
    EXPECT_EQ(progress.messages, kRoadMessages);
    EXPECT_EQ(app.UpdatesDone(), 1);
}

TEST_F(ReplayTest, OneChangedReplyEndsTheReplayWithBothFrames)
{
    USB::Platform::ReplayScript script =
        USB::Platform::MakeReplayScript(ReadCaptureFile(kDemoCapture));
    // The instrument now claims to run its update firmware when the user presses Update: the
    // engine skips the reboot that the capture holds and asks the protocol at once.
    auto reply = std::ranges::find_if(script.steps, [](const USB::Platform::ReplayStep& step) {
        return std::ranges::any_of(step.replies, [](const USB::Platform::ReplayIn& in) {
            const auto frame = SplitFrame(in.data);
            return frame && frame->protocolId == kCtrl && frame->msgId == kRpyVersion;
        });
    });
    ASSERT_NE(reply, script.steps.end());
    const std::size_t changedStep = static_cast<std::size_t>(reply - script.steps.begin());
    for (USB::Platform::ReplayIn& in : reply->replies) {
        auto frame = SplitFrame(in.data);
        ASSERT_TRUE(frame);
        frame->body.at(kModeInBody) = kUpdateMode;
        in.data = MakeFrame(frame->protocolId, frame->version, frame->msgId, frame->body);
    }

    const auto outcome = Replay(std::move(script));

    EXPECT_FALSE(outcome.Complete());
    EXPECT_EQ(outcome.framesMatched, changedStep + 1);
    const std::string& report = outcome.mismatch;
    EXPECT_NE(report.find("host frame " + std::to_string(changedStep + 2) + " differs"),
              std::string::npos)
        << report;
    // The captured reboot request against the host's protocol query, each with its header.
    EXPECT_NE(report.find("captured: 19 bytes, length 19, protocol 7, version 0, message 4"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("host:     18 bytes, length 18, protocol 7, version 0, message"),
              std::string::npos)
        << report;
    EXPECT_NE(progress.messages, kRoadMessages);
}

}  // namespace
}  // namespace Mirlo::Test
