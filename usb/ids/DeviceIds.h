#pragma once

#include <cstdint>
#include <string_view>

// Identities that the maker's hardware and driver package fix. Until the maker's own values are
// known these are the pid.codes test vendor, a test product id and GUIDs of our own making; every
// part of the system that names a device or driver class takes them from here.
namespace Mirlo::USB::Ids {

inline constexpr uint16_t kVendorId = 0x1209;
inline constexpr uint16_t kLumaroProductId = 0x000A;
// An older instrument of the maker, served by its older kernel driver.
inline constexpr uint16_t kQuorraProductId = 0x0002;

// Device-interface classes, in the order in which the device table enumerates them.
inline constexpr std::string_view kWinUsbInterfaceClass = "{58700EDF-DD33-4741-B901-D09108AB8458}";
inline constexpr std::string_view kGenericDriverInterfaceClass =
    "{A3595E45-0AB2-4D8E-B33F-6576AB5DEF0E}";
inline constexpr std::string_view kGenericTraceInterfaceClass =
    "{1A67C7C3-E9EF-424E-AA1A-D253771A0DC5}";
inline constexpr std::string_view kQuorraInterfaceClass = "{FD225241-B7B7-44D9-B9C4-75D0842FEEE4}";
inline constexpr std::string_view kVessitInterfaceClass = "{F946CD1D-B406-42C7-A79E-CBCD35D4AF4B}";

}  // namespace Mirlo::USB::Ids
