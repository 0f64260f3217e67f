#pragma once

namespace Mirlo::USB {

namespace Platform {
class IDriverHandle;
}  // namespace Platform

struct CUSBDeviceInfo;

// Asks a device of the older drivers, opened for reading, everything its record holds. A driver
// whose name cannot be read, or that names itself "TEVORUSB...", is asked nothing more: the record
// is complete without details. Otherwise every question is asked, also after one has failed;
// true only when all were answered.
bool QueryDriverDevice(Platform::IDriverHandle& device, CUSBDeviceInfo& info);

}  // namespace Mirlo::USB
