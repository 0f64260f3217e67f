#pragma once

#include "bench/BusCalls.h"
#include "bench/DataPhaseWatch.h"
#include "sim/bus/SimBus.h"
#include "sim/hosted/SimLumaroDevice.h"
#include "sim/lumaro/Config.h"
#include "update/UpdateEngine.h"
#include "usb/Factory.h"
#include "usb/PortUSB.h"
#include "usb/USBMan.h"
#include "usb/capture/CaptureWriter.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Bench {

// The USB port, counting the allocations of its send path.
class CCountingPort : public Mirlo::Port::CPortUSB {
public:
    using CPortUSB::CPortUSB;

    uint32_t Send(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override;

    uint64_t allocations = 0;
};

// The window's machinery - engine, port, factory and manager - over the simulated bus with a
// simulated Lumaro plugged in, its versions read; the bus thread is the bus's for the allocation
// count. The window is the watch. With a capture file, the machinery's USB is recorded in it, as
// the program's is with --capture.
class CUpdateRig {
public:
    CUpdateRig(Sim::Config lumaro, Mirlo::USB::ScanTiming scans,
               const std::filesystem::path& capture = {});

    // Updates the Lumaro with the carried package; whether the update succeeded within the limit.
    bool Update(std::chrono::seconds limit);
    // How long the Lumaro has been busy on its own so far.
    std::chrono::milliseconds LumaroBusyTime();

    const std::vector<uint8_t> package;
    Mirlo::USB::Platform::CSimBus bus;
    CBusCallServices busCalls{bus};
    std::shared_ptr<Mirlo::USB::Capture::CCaptureWriter> capture;
    std::unique_ptr<Mirlo::USB::Platform::IUSBServices> capturing;
    wxEvtHandler window;
    Mirlo::USB::CFactory factory;
    CCountingPort port;
    CDataPhaseWatch watch;
    CUpdateEngine engine{watch, port, watch};
    std::shared_ptr<Mirlo::USB::Platform::CSimLumaroDevice> lumaro;
};

}  // namespace Bench
