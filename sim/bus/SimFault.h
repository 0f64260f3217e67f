#pragma once

#include <cstdint>

namespace Mirlo::USB::Platform {

// Where the simulated bus makes one device's operations fail on request.
enum class SimFault {
    Enumerate,   // the interface is skipped by the enumeration of its class
    Open,        // OpenInterface fails (not busy)
    OpenDenied,  // OpenInterface refuses this user the device, with the simulated bus's explanation
    QueryPipes,
    SetPolicy,         // SetShortPacketTerminate, SetTransferTimeLimit
    StartTransfer,     // ITransfer::Read or Write refuses to start
    CompleteTransfer,  // the next transfer started completes with the error, moving nothing
    BlockingWrite,     // IInterfaceHandle::WritePipe
    ControlTransfer,   // control transfers and descriptors
    IoControl,         // a request to a driver of the older kind
    // The next transfer started ignores cancel, abort and the release of its handle, as a driver
    // without a cancel routine does; it ends when data arrives for it, when the device leaves, or
    // at CSimBus::EndIgnoredCancels with the fault's error.
    IgnoreCancel,
};

// A transfer fault for whichever pipe is used next.
inline constexpr uint8_t kAnyPipe = 0;

}  // namespace Mirlo::USB::Platform
