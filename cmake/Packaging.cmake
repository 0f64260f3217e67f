# The Debian package of the updater: "cpack -G DEB" in the build folder makes it from what the
# Linux installation installs (app/CMakeLists.txt) under /usr. Its dependencies are the packages of
# the shared libraries that the executable links (dpkg-shlibdeps), and pkexec, through which the
# updater starts the carried driver installer. Its maintainer scripts let udev take the
# instrument's rule at once.
if(NOT LUMARO_PLATFORM STREQUAL "linux")
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumaro-update)
set(CPACK_PACKAGE_VERSION ${LUMARO_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR ${LUMARO_VENDOR})
set(CPACK_PACKAGE_CONTACT ${LUMARO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "updater of the Lumaro keyboard instrument's operating system")
# Lines of at most 80 characters, as Debian reads them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "${LUMARO_TITLE} updates the operating system of a Lumaro keyboard instrument"
  "over USB: connect the instrument, wait for its current version to show, and"
  "press Update. It offers to install the instrument's USB driver when the"
  "computer lacks it, and keeps a session log of every run for the maker's"
  "support.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps adds its findings to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS pkexec)

# One script for both ends: after installing ("configure") and after removing ("remove").
set(maintainer_scripts)
foreach(script_and_step postinst:configure postrm:remove)
  string(REPLACE ":" ";" script_and_step ${script_and_step})
  list(GET script_and_step 0 LUMARO_SCRIPT)
  list(GET script_and_step 1 LUMARO_SCRIPT_STEP)
  set(script ${CMAKE_BINARY_DIR}/debian/${LUMARO_SCRIPT})
  configure_file(${PROJECT_SOURCE_DIR}/app/linux/dist/udev-maintainer-script.in ${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  list(APPEND maintainer_scripts ${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${maintainer_scripts})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# For the maintainer scripts' test (tests/debian).
set(LUMARO_DEBIAN_SCRIPTS ${CMAKE_BINARY_DIR}/debian)

include(CPack)
