# lumaro_discover_tests(<target> [<argument of gtest_discover_tests>...])
#
# gtest_discover_tests, and for the Windows programs, which run under Wine, two things more: the
# tests are listed when ctest runs, where the Wine prefix is ready, not during the build; and a
# test passes only when GoogleTest says that it passed, since a call into a stub that Wine does not
# implement ends a program with exit code 0; nor when cmake/run-under-wine.py, the emulator, had to
# end a program that outlived its tests' summary. The PROPERTIES, if any, come last.
function(lumaro_discover_tests target)
  if(NOT CMAKE_CROSSCOMPILING)
    # Listing a sanitized program's tests may wait long for a processor: builds run at the lowest
    # priority beside tests (scripts/test).
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${ARGN})
    return()
  endif()
  set(arguments ${ARGN})
  list(FIND arguments DISCOVERY_MODE mode)
  if(mode EQUAL -1)
    list(PREPEND arguments DISCOVERY_MODE PRE_TEST)
  endif()
  list(FIND arguments PROPERTIES properties)
  if(properties EQUAL -1)
    list(APPEND arguments PROPERTIES)
  endif()
  list(APPEND arguments PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
       FAIL_REGULAR_EXPRESSION "WINE HANG AFTER SUMMARY")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${arguments})
endfunction()

# Tests that show windows. On Linux each runs on a virtual display of its own
# (tests/support/own-display): they need no display from whoever runs them, and run side by side.
# Under Wine one desktop process serves the whole prefix on one display, so the Windows build's
# take that display in turn. LUMARO_ON_OWN_DISPLAY goes before the command of such a test;
# LUMARO_DISPLAY_PROPERTIES are the properties that each of them takes.
if(CMAKE_CROSSCOMPILING)
  set(LUMARO_ON_OWN_DISPLAY "")
  set(LUMARO_DISPLAY_PROPERTIES RESOURCE_LOCK x-display)
else()
  cmake_path(SET LUMARO_ON_OWN_DISPLAY NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../tests/support/own-display)
  set(LUMARO_DISPLAY_PROPERTIES)
endif()

# lumaro_tests_show_windows(<target>): the tests that lumaro_discover_tests finds in the target
# show windows, as above.
function(lumaro_tests_show_windows target)
  if(LUMARO_ON_OWN_DISPLAY)
    # CMake before 3.29 has no TEST_LAUNCHER: gtest_discover_tests lists and runs a target's
    # tests through its CROSSCOMPILING_EMULATOR, natively too.
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${LUMARO_ON_OWN_DISPLAY})
  endif()
endfunction()
