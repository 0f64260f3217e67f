# lumaro_discover_tests(<target> [<argument of gtest_discover_tests>...])
#
# gtest_discover_tests, and for the Windows programs, which run under Wine, two things more: the
# tests are listed when ctest runs, where the Wine prefix is ready, not during the build; and a
# test passes only when GoogleTest says that it passed, since a call into a stub that Wine does not
# implement ends a program with exit code 0; nor when cmake/run-under-wine.py, the emulator, had to
# end a program that outlived its tests' summary. The PROPERTIES, if any, come last.
function(lumaro_discover_tests target)
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${target} ${ARGN})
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
