#pragma once

#include "usb/instrumentport/USBDeviceInfo.h"

#include <algorithm>
#include <vector>

namespace Mirlo::USB {

// Which devices a stream takes: one of the product ids and the port type, either of which may be
// "any".
struct USBDeviceFilter {
    static constexpr int kAny = -2;

    std::vector<int> productIds{kAny};
    int portType = kAny;

    bool Matches(const CUSBDeviceInfo& device) const
    {
        const bool product = std::ranges::any_of(
            productIds, [&device](int id) { return id == kAny || id == device.productId; });
        return product && (portType == kAny || portType == device.portType);
    }
};

}  // namespace Mirlo::USB
