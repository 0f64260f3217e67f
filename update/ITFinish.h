#pragma once

#include <cstdint>

// How an image-transfer client tells its creator that the transfer is over. The update engine
// implements it. The order of the operations is the order of the virtual slots; keep it.
class IITFinish {
public:
    // The transfer ended: success tells whether the image arrived and was accepted whole.
    virtual void ITProtocolFinished(bool success) = 0;
    // The transfer succeeded and placed code that is to be started at address.
    virtual void ITProtocolFinishedBoot(unsigned address) = 0;
    // The instrument's USB product id and the version and build of its Boot firmware.
    virtual void GetInstrumentInfo(int& productId, uint16_t& bootVersion, uint16_t& bootBuild) = 0;

    virtual ~IITFinish() = default;
};
