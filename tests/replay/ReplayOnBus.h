#pragma once

#include "sim/replay/ReplayDevice.h"
#include "sim/replay/ReplayScript.h"
#include "tests/usbport/UpdateOverUSB.h"
#include "usb/ids/DeviceIds.h"
#include "usb/pcap/PcapngReader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace Mirlo::Test {

inline USB::Pcap::CaptureContents ReadCaptureFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(stream), {});
    return USB::Pcap::ReadCapture(bytes);
}

// The update engine, as the window wires it, on the simulated bus with a capture's device played
// back in place of the instrument: it connects, and when the capture goes on beyond connecting,
// the engine updates, as the user who pressed Update. The replay ends when the host has said
// everything that the capture holds, or something else, or has been silent for kQuietLimit after
// the engine came to rest.
class ReplayOnBusTest : public UpdateOverUSBTest {
protected:
    static constexpr auto kQuietLimit = 5s;

    USB::Platform::CReplayDevice::Outcome Replay(USB::Platform::ReplayScript script)
    {
        EXPECT_EQ(script.error, "");
        replay = std::make_shared<USB::Platform::CReplayDevice>(std::move(script));
        bus.Plug(replay, USB::Ids::kWinUsbInterfaceClass);
        const bool connected =
            PumpEventsUntil([this] { return progress.updateEnabled == true || Ended(); });
        if (connected && !Ended())
            Update();
        PumpEventsUntil([this] { return Ended(); }, kQuietLimit);
        return replay->GetOutcome();
    }

    bool Ended() const
    {
        const auto outcome = replay->GetOutcome();
        return !outcome.mismatch.empty() || outcome.framesMatched == outcome.framesCaptured;
    }

    std::shared_ptr<USB::Platform::CReplayDevice> replay;
};

}  // namespace Mirlo::Test
