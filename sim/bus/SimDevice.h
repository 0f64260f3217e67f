#pragma once

#include "usb/platform/InterfaceHandle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Mirlo::USB::Platform {

class CSimLink;

// A device that hangs on a port of the simulated bus. Apart from OnPlugged and GetPipes, the bus
// calls it only on the bus thread, one call at a time, so a device needs no guard of its own as
// long as it touches its state there (CSimLink::Invoke and Schedule get there).
class ISimDevice {
public:
    virtual ~ISimDevice() = default;

    // On the plugging thread, before the host can reach the device: its end of the cable. A device
    // that is simply there calls link->Attach() right away; one that boots first attaches later.
    virtual void OnPlugged(std::shared_ptr<CSimLink> link) = 0;
    // Asked once, when plugged: the endpoints of its one interface.
    virtual std::vector<PipeInfo> GetPipes() = 0;

    // The cable came out; the device is off the bus already and its link is dead.
    virtual void OnUnplugged() = 0;
    // A control transfer on the default pipe: the answer of an IN request (the bus cuts it to the
    // setup's length) or an empty one for an OUT request; none for a stall.
    virtual std::optional<std::vector<uint8_t>> OnControl(const SetupPacket& setup,
                                                          std::span<const uint8_t> data) = 0;
    // One delimited transfer on a bulk OUT pipe (for a device of the older drivers: one file
    // write).
    virtual void OnBulkOut(uint8_t pipeId, std::vector<uint8_t> transfer) = 0;
    // A request to the device's driver, for a device of the older drivers: the answer, or none
    // when the driver refuses the request. Others have no such driver.
    virtual std::optional<std::vector<uint8_t>> OnIoControl(uint32_t /*code*/,
                                                            std::span<const uint8_t> /*in*/)
    {
        return std::nullopt;
    }
};

}  // namespace Mirlo::USB::Platform
