#pragma once

#include "sim/bus/SimFault.h"
#include "usb/platform/USBServices.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Mirlo::USB::Platform {

class ISimDevice;

namespace SimDetail {
class CBusState;
}  // namespace SimDetail

// A USB bus of simulated devices, behind the same services as the real one. It has a thread of
// its own on which devices work and transfers complete; its message windows hear device changes,
// suspend and resume on the GUI thread. A device's interface path stays the same while it sits in
// the same port, across reboots, as on the real system.
//
// The bench side (plugging, faults) may be used from any thread. Failures carry the numbers that
// the system's own back-end reports for the same conditions (SimErrors).
class CSimBus final : public IUSBServices {
public:
    CSimBus();
    // Stops the bus: devices leave it and transfers in flight fail. Handles and windows may outlive
    // it.
    ~CSimBus() override;

    CSimBus(const CSimBus&) = delete;
    CSimBus& operator=(const CSimBus&) = delete;

    // IUSBServices
    InterfaceList EnumerateInterfaces(std::string_view interfaceClass) override;
    OpenResult OpenInterface(const std::string& path) override;
    std::unique_ptr<IMessageWindow> CreateMessageWindow(IMessageSink& sink) override;
    DriverOpenResult OpenDriverDevice(const std::string& path, DriverAccess access) override;

    // Puts the device on the lowest free port (from 1), listed under the interface class once it
    // attaches (ISimDevice::OnPlugged). Returns the port.
    uint32_t Plug(std::shared_ptr<ISimDevice> device, std::string_view interfaceClass);
    // Puts the device on that port, as a cable put back into the socket it came out of: its
    // interface is listed under the path that the port gives. False, plugging nothing, when the
    // port is taken.
    bool PlugInto(uint32_t port, std::shared_ptr<ISimDevice> device,
                  std::string_view interfaceClass);
    // Pulls the cable: the device leaves the bus and hears OnUnplugged; its port is free.
    void Unplug(uint32_t port);
    // The device leaves the bus and attaches again after the time off it.
    void Reboot(uint32_t port, std::chrono::milliseconds offBus);
    // The machine's power broadcasts.
    void Suspend();
    void Resume();

    // While held, opening the interface finds it busy.
    void SetHeldByAnotherApplication(uint32_t port, bool held);
    // The next `times` operations of that kind on the port fail with the error (transfer faults
    // only on that pipe, unless kAnyPipe).
    void InjectFault(uint32_t port, SimFault where, int32_t systemError, uint32_t times = 1,
                     uint8_t pipeId = kAnyPipe);
    // Ends the port's transfers that ignored their cancel (SimFault::IgnoreCancel).
    void EndIgnoredCancels(uint32_t port);
    // The next `times` enumerations of the class fail as a whole.
    void FailEnumeration(std::string_view interfaceClass, int32_t systemError, uint32_t times = 1);
    // The next `times` posts to any message window of this bus fail.
    void FailPosts(int32_t systemError, uint32_t times = 1);

    // The path under which the port's interface is listed; empty for a free port.
    std::string GetPath(uint32_t port) const;
    // Runs fn on the bus thread and waits: the safe way to look at a device's state.
    void Invoke(const std::function<void()>& fn);

private:
    std::shared_ptr<SimDetail::CBusState> m_bus;
};

}  // namespace Mirlo::USB::Platform
