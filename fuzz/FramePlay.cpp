/*
 * Builds the update scenario and plays each step into it, then returns the engine's state and the
 * count of verified updates. The order of setup matters. The package is validated before the port
 * opens. The port is open before the image-transfer client registers, so the client hears
 * OnPortOpen at registration.
 */
#include "fuzz/FramePlay.h"

#include "fuzz/FuzzPort.h"
#include "fuzz/QuietWindow.h"
#include "fuzz/SmallPackage.h"
#include "update/ITProtocol.h"
#include "usb/USBPortError.h"

#include <vector>

namespace Fuzz {

namespace {

// The reply time-out runs out now, as its timer would bring it.
void Expire(Mirlo::Port::CTimeoutHandler* timeout)
{
    // A missing client, or a timer that is not running, has no pending time-out, so nothing fires.
    if (timeout == nullptr || !timeout->IsRunning())
        return;
    // Stopping first means the real timer cannot bring the same time-out a second time.
    timeout->Stop();
    timeout->Notify();
}

}  // namespace

FrameOutcome PlayFrames(const FrameInput& input)
{
    const std::vector<uint8_t>& package = SmallPackage();
    const int packageSize = static_cast<int>(package.size());

    CFuzzPort port(input.settings.sevenBit);
    CQuietWindow window;
    CUpdateEngine engine(window, port, window);
    engine.ValidatePackage(package.data(), packageSize);
    port.Open();

    // Sized from the port's maximum message size, which is 8,192 bytes.
    std::vector<uint8_t> txBuffer(port.GetMaxMessageSize());
    CITProtocol transfer(port, window, window, txBuffer.data(),
                         static_cast<uint32_t>(txBuffer.size()), input.settings.useDisplay,
                         input.settings.itVersion);
    port.RegisterProtocol(&transfer);
    // The client starts sending at once. Its sends reach CFuzzPort::Send, which counts and drops
    // them.
    transfer.StartImage(package.data(), static_cast<uint32_t>(package.size()));

    for (const FrameStep& step : input.steps) {
        switch (step.kind) {
        case FrameStep::Kind::Transfer: port.Receive(step.transfer); break;
        case FrameStep::Kind::PressUpdate: engine.StartUpdate(package.data(), packageSize); break;
        case FrameStep::Kind::Event:
            switch (step.event) {
            case FrameEvent::EngineTimeout: Expire(&engine); break;
            case FrameEvent::TransferTimeouts:
                Expire(&transfer);
                // This is null until an Update step has given the engine its own image-transfer
                // client.
                Expire(engine.GetTransferClient());
                break;
            case FrameEvent::Replug:
                // Every protocol hears the close and then the open, as when the instrument is
                // unplugged and plugged back in.
                port.Close();
                port.Open();
                break;
            case FrameEvent::ReadFailed:
                port.NotifyError(
                    Mirlo::Port::ToPortError({Mirlo::USB::USBResultCode::BulkReadFailed, 0}));
                break;
            }
            break;
        }
    }
    return {engine.GetState(), window.updatesDone};
}

}  // namespace Fuzz
