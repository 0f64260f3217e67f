#pragma once

#include "tests/usbwin32/StandInDriverFile.h"
#include "usb/platform/win32/DeviceInterfaceFunctions.h"
#include "usb/platform/win32/WinUsbFunctions.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace Mirlo::USB::Platform {
class CSimBus;
}  // namespace Mirlo::USB::Platform

namespace Mirlo::Test {

// The system's side of the WinUSB back-end for a test under Wine, which has no WinUSB device: the
// SetupAPI, file, I/O-control and WinUSB function tables answered from the simulated bus, as
// Windows answers for the devices it has. Interfaces are listed under the bus's paths; opening is
// exclusive (access denied for one that is held); overlapped transfers complete from a thread of
// the stand-in by setting the record's own event; the short-packet and time-limit policies are the
// bus's own. A device of the older drivers is opened as a real file (CStandInDriverFile) whose
// requests the bus's driver answers. Everything else that the back-end calls is the system's.
//
// The tables' functions find the stand-in through one pointer for the whole process: one stand-in
// at a time, made and let go on the GUI thread while no back-end uses its tables.
class CWinUsbStandIn {
public:
    explicit CWinUsbStandIn(USB::Platform::CSimBus& bus);
    ~CWinUsbStandIn();

    CWinUsbStandIn(const CWinUsbStandIn&) = delete;
    CWinUsbStandIn& operator=(const CWinUsbStandIn&) = delete;

    static const USB::Platform::DeviceInterfaceFunctions& SetupApi();
    static const USB::Platform::WinUsbLibrary& WinUsb();

    // The handles of each kind that the stand-in gave out and that have not been closed, the
    // driver files among them.
    size_t OpenHandles() const;

    // While on, a cancel of a driver file's transfers succeeds and ends none of them, as with a
    // driver whose queued reads have no cancel routine; closing the file ends them.
    void IgnoreCancels(bool ignore) { m_ignoreCancels = ignore; }
    bool IgnoresCancels() const { return m_ignoreCancels; }

    // --- for the tables' functions ---
    static CWinUsbStandIn& Current();
    USB::Platform::CSimBus& Bus() { return m_bus; }
    // A handle of that kind is given out, taken back, or still out.
    enum class Kind {
        DeviceInfoSet,
        File,
        WinUsbInterface
    };
    void Give(Kind kind, const void* handle);
    bool Take(Kind kind, const void* handle);
    bool IsOut(Kind kind, const void* handle) const;
    // The driver files given out, by the product's handle: given, found, taken back (none when
    // the handle is not one of them).
    void GiveDriverFile(std::shared_ptr<CStandInDriverFile> file);
    std::shared_ptr<CStandInDriverFile> DriverFile(HANDLE handle) const;
    std::shared_ptr<CStandInDriverFile> TakeDriverFile(HANDLE handle);

private:
    USB::Platform::CSimBus& m_bus;
    mutable std::mutex m_lock;
    std::set<std::pair<Kind, const void*>> m_handles;
    std::map<HANDLE, std::shared_ptr<CStandInDriverFile>> m_driverFiles;
    std::atomic<bool> m_ignoreCancels{false};
};

}  // namespace Mirlo::Test
