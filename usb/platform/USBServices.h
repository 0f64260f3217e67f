#pragma once

#include "usb/platform/CompletionQueue.h"
#include "usb/platform/DriverDevice.h"
#include "usb/platform/InterfaceHandle.h"
#include "usb/platform/MessageWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Mirlo::USB::Platform {

// The present interfaces of one device-interface class.
struct InterfaceList {
    int32_t classError = 0;              // the class could not be listed at all: nothing below
    std::vector<std::string> paths;      // in the system's enumeration order
    std::vector<int32_t> skippedErrors;  // one error number per interface that could not be read
    // Why the class could not be listed when the back-end can say it better than the system's
    // error number, in plain words (text that lives as long as the program).
    std::string_view explanation;

    bool Failed() const { return classError != 0 || !explanation.empty(); }
};

enum class OpenStatus {
    Opened,
    Busy,              // another application (or another open handle) holds the interface
    PermissionDenied,  // the system refuses this user the device; the user can mend that
    Failed,
};

struct OpenResult {
    OpenResult() = default;
    OpenResult(OpenStatus openStatus, int32_t error, std::string_view why = {},
               std::unique_ptr<IInterfaceHandle> opened = nullptr)
        : status(openStatus)
        , systemError(error)
        , explanation(why)
        , handle(std::move(opened))
    {
    }

    OpenStatus status = OpenStatus::Failed;
    int32_t systemError = 0;  // Busy, PermissionDenied and Failed: the system's error number
    // PermissionDenied: how the user gets the device, in the back-end's own words (text that lives
    // as long as the program).
    std::string_view explanation;
    std::unique_ptr<IInterfaceHandle> handle;  // Opened only
};

// What the operating system's USB services are to the transport: device interfaces found by class,
// opened exclusively, and the window that hears the system's device and power broadcasts.
class IUSBServices {
public:
    virtual ~IUSBServices() = default;

    // GUI thread. The class is the device-interface class GUID in its registry text form
    // ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"); a class the back-end does not serve is empty.
    virtual InterfaceList EnumerateInterfaces(std::string_view interfaceClass) = 0;

    // GUI thread. Read and write access, shared with nobody, for asynchronous transfers.
    virtual OpenResult OpenInterface(const std::string& path) = 0;

    // GUI thread. Broadcasts reach every window from its creation until its destruction.
    virtual std::unique_ptr<IMessageWindow> CreateMessageWindow(IMessageSink& sink) = 0;

    // GUI thread. A device of the older drivers, shared with nobody, for the queries (read only)
    // or for transfers. A back-end that serves none of those drivers lists none of their devices,
    // and so is never asked.
    virtual DriverOpenResult OpenDriverDevice(const std::string& /*path*/, DriverAccess /*access*/)
    {
        return {};
    }

    // The queue on which the transfers of the older drivers' devices complete. Made once, by the
    // manager; a system without a queue of its own gets the portable one.
    virtual CompletionQueueResult CreateCompletionQueue()
    {
        return {0, std::make_unique<CCompletionQueue>()};
    }
};

}  // namespace Mirlo::USB::Platform
