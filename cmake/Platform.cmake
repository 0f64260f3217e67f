# LUMARO_PLATFORM: the system whose services the build composes, and the one condition by which
# every CMake file of the tree picks its back-ends:
#   linux   - libusb, logind, GLib; the Linux composition of app/
#   windows - SetupAPI, WinUSB, BCrypt; the Windows composition of app/
#   null    - no back-ends: the null services of app/null, which start, show the window and say
#             what they cannot do. The default on any other system; on Linux, -DLUMARO_PLATFORM=null
#             tries it. What the build still takes from the system there (the GUI thread's wake,
#             the texts of error numbers) is POSIX's.
if(WIN32)
  set(platform windows)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(platform linux)
else()
  set(platform null)
endif()
set(LUMARO_PLATFORM ${platform} CACHE STRING "The system services that the build composes: linux, windows or null")
set_property(CACHE LUMARO_PLATFORM PROPERTY STRINGS linux windows null)

# A Windows executable carries its resources in its own section, and the null services have no
# answer on Windows; the Linux back-ends need Linux.
if(WIN32 AND NOT LUMARO_PLATFORM STREQUAL "windows")
  message(FATAL_ERROR "LUMARO_PLATFORM=${LUMARO_PLATFORM}: a Windows build composes the windows services")
elseif(NOT WIN32 AND NOT LUMARO_PLATFORM MATCHES "^(${platform}|null)$")
  message(FATAL_ERROR "LUMARO_PLATFORM=${LUMARO_PLATFORM}: ${CMAKE_SYSTEM_NAME} offers ${platform} or null")
endif()
message(STATUS "Platform services: ${LUMARO_PLATFORM}")
