// The query that describes a newly found device: its device and string descriptors and the
// maker's vendor requests, each answered with anything, in the order in which they are asked
// (AnswerTape.h).

#include "usb/DeviceQuery.h"
#include "fuzz/AnswerTape.h"
#include "fuzz/AnsweringDevice.h"
#include "usb/ids/DeviceIds.h"
#include "usb/instrumentport/USBDeviceInfo.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::CAnswerTape tape({data, size});
    Fuzz::CAnsweringDevice device(
        [&tape](const auto&, std::span<uint8_t> buffer) { return tape.Next(buffer); });
    Mirlo::USB::CUSBDeviceInfo info(0);
    Mirlo::USB::QueryDeviceCapabilities(device, std::string(Fuzz::CAnsweringDevice::kPath),
                                        std::string(Mirlo::USB::Ids::kWinUsbInterfaceClass), info);
    return 0;
}
