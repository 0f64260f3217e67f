#pragma once

#include "sim/lumaro/SimLumaro.h"
#include "testkit/EventLoop.h"
#include "tests/support/SimLumaroLink.h"
#include "tests/support/TestInstrumentPort.h"
#include "tests/update/ProgressLog.h"
#include "tests/update/UpdateDoneApp.h"
#include "update/UpdateEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Mirlo::Test {

using Bytes = std::vector<uint8_t>;

// The package that the updater carries: OS 1.66, build 2934 (made once).
const Bytes& CarriedPackage();
// A valid package of exactly size bytes, its OS image 1.66, build 2934.
Bytes PackageOfSize(uint32_t size);

// An update engine on the test port, with a simulated Lumaro at the other end of it, the window
// as a log and a stand-in application object.
class UpdateTest : public ::testing::Test {
protected:
    // Makes the instrument and the engine (validating the package), then plugs the instrument in
    // and lets the engine read its versions.
    void Connect(Sim::Config config = {}, const Bytes& package = CarriedPackage());

    // Until nothing is left to do.
    static void Run() { ASSERT_TRUE(PumpEventsUntilIdle()); }
    // Runs until the engine is in that state.
    bool ReachState(CUpdateEngine::State state);
    // Presses Update and runs until nothing is left to do.
    void Update();
    // Unplugs the instrument, then lets the engine and the instrument go.
    void Disconnect();

    Sim::CSimLumaro& Instrument() { return link->Instrument(); }
    // The frames of that protocol and message id that the instrument received from the host.
    std::vector<Bytes> Received(uint32_t protocolId, uint32_t msgId);
    // The modes of the reboots that the engine asked for.
    std::vector<uint8_t> RebootsAsked();
    // The data blocks' lengths, as the instrument received them.
    std::vector<uint32_t> BlocksReceived();
    // What the display was sent, in order: "text:..." and "progress:n".
    std::vector<std::string> DisplayReceived();
    // The instrument's flash from its first byte, as many bytes as the package has.
    Bytes FlashHead();

    CUpdateDoneApp app;  // first made, last gone: the toolkit queues pending events with it
    CTestInstrumentPort port;
    CProgressLog progress;
    std::unique_ptr<CSimLumaroLink> link;
    std::unique_ptr<CUpdateEngine> engine;
    const Bytes* package = nullptr;
};

}  // namespace Mirlo::Test
