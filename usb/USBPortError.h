#pragma once

#include "protocol/port/PortError.h"
#include "usb/USBResult.h"

namespace Mirlo::Port {

// USB results travel to protocols as port errors: codes 1 to 32 move up by 12 (past the port's
// own codes), 24 and 25 share 36, and anything outside the table becomes 45. The detail is the
// system error number.
Kesta::Port::PortError ToPortError(const USB::USBResult& result);

// The way back, for the error's text: 13 to 35 and 38 to 44 move down by 12, 36 and 37 are 24,
// every other code but 0 is "no result".
USB::USBResult ToUSBResult(const Kesta::Port::PortError& error);

}  // namespace Mirlo::Port
