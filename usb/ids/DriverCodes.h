#pragma once

#include <cstdint>

// The I/O-control codes of the maker's older kernel drivers, as those drivers fix them: every one
// buffered, for any access.
namespace Mirlo::USB::Ids::DriverCodes {

// The slot's event object (its system handle, 8 bytes) in, nothing out.
inline constexpr uint32_t kRegisterEvent = 0x222000;
inline constexpr uint32_t kUnregisterEvent = 0x222004;
// Nothing in; one 16-byte event record out, or nothing when none is pending.
inline constexpr uint32_t kGetEventRecord = 0x22200C;
// Nothing in; the driver's name, ASCII, out.
inline constexpr uint32_t kDriverName = 0x222080;
// Nothing in; one byte out: the string descriptor index of the manufacturer, product, serial
// number or interface name.
inline constexpr uint32_t kManufacturerIndex = 0x2220C0;
inline constexpr uint32_t kProductIndex = 0x2220C4;
inline constexpr uint32_t kSerialNumberIndex = 0x2220C8;
inline constexpr uint32_t kInterfaceNameIndex = 0x2220CC;
// Nothing in; the interface number, 2 bytes little-endian, out.
inline constexpr uint32_t kInterfaceNumber = 0x2220D0;
// An 8-byte setup packet in; the control transfer's answer out.
inline constexpr uint32_t kControlPassThrough = 0x222100;

// The size of one event record.
inline constexpr uint32_t kEventRecordSize = 16;

}  // namespace Mirlo::USB::Ids::DriverCodes
