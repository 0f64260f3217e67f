# The identities of usb/ids/DeviceIds.h for what the build writes besides C++ (the udev rule, the
# carried driver installer): LUMARO_USB_VENDOR and LUMARO_USB_PRODUCT as four lower-case hex
# digits, LUMARO_DRIVER_INTERFACE_GUID as written there.
set(device_ids ${PROJECT_SOURCE_DIR}/usb/ids/DeviceIds.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${device_ids})
file(STRINGS ${device_ids} ids REGEX "k(VendorId|LumaroProductId|WinUsbInterfaceClass) = ")
string(REGEX REPLACE ".*kVendorId = 0x([0-9A-Fa-f]+).*" "\\1" LUMARO_USB_VENDOR "${ids}")
string(REGEX REPLACE ".*kLumaroProductId = 0x([0-9A-Fa-f]+).*" "\\1" LUMARO_USB_PRODUCT "${ids}")
string(REGEX REPLACE ".*kWinUsbInterfaceClass = \"({[0-9A-Fa-f-]+})\".*" "\\1" LUMARO_DRIVER_INTERFACE_GUID "${ids}")
string(TOLOWER "${LUMARO_USB_VENDOR}" LUMARO_USB_VENDOR)
string(TOLOWER "${LUMARO_USB_PRODUCT}" LUMARO_USB_PRODUCT)
foreach(id LUMARO_USB_VENDOR LUMARO_USB_PRODUCT)
  if(NOT ${id} MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
    message(FATAL_ERROR "${id} not found in ${device_ids}")
  endif()
endforeach()
if(NOT LUMARO_DRIVER_INTERFACE_GUID MATCHES "^{[0-9A-Fa-f-]+}$")
  message(FATAL_ERROR "LUMARO_DRIVER_INTERFACE_GUID not found in ${device_ids}")
endif()
