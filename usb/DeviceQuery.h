#pragma once

#include "usb/USBDeviceDriverList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Mirlo::USB {

namespace Platform {
class IUSBServices;
}  // namespace Platform

class IFactoryCallback;
struct CUSBDeviceInfo;

// The present interfaces of every class of the device table: class by class in table order, each
// class's interfaces in enumeration order. A class or an interface that cannot be listed is
// reported to the callback (BuildDeviceListFailed) and left out; the scan goes on.
std::vector<USBDeviceEntry> BuildDeviceList(Platform::IUSBServices& services,
                                            IFactoryCallback& callback);

enum class QueryOutcome {
    Complete = 0,
    HeldElsewhere = 1,     // another application holds the device
    NotSupported = 2,      // not a device this transport can talk to, or it cannot be opened
    Incomplete = 3,        // the device did not answer everything
    PermissionDenied = 4,  // the system refuses this user the device; the user can mend that
};

struct QueryResult {
    QueryResult(QueryOutcome queryOutcome, int32_t error = 0, std::string_view why = {})
        : outcome(queryOutcome)
        , systemError(error)
        , explanation(why)
    {
    }

    QueryOutcome outcome;
    int32_t systemError = 0;       // why the device could not be opened
    std::string_view explanation;  // PermissionDenied: the back-end's words on how to mend it
};

// Fills the record of a newly found interface from the device's descriptors and vendor requests.
// Runs on the GUI thread; the device is opened for the query and released again.
QueryResult QueryDeviceCapabilities(Platform::IUSBServices& services, const std::string& path,
                                    const std::string& interfaceGuid, CUSBDeviceInfo& info);

}  // namespace Mirlo::USB
