# What makes the build cheaper on a small machine without changing what it builds or tests.
include(CheckLinkerFlag)

# lld links a test program with its debug information in a quarter of GNU ld's time. Debian's
# mingw-w64 GCC calls its own ld whatever it is told, and the cross build has no debug information
# to link.
if(NOT MINGW)
  check_linker_flag(CXX -fuse-ld=lld LUMARO_HAVE_LLD)
  if(LUMARO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Line tables are what backtraces, sanitizer reports and stepping need; the full debug information
# of variables and types makes the objects four times larger and each compile a sixth slower.
option(LUMARO_FULL_DEBUG_INFO "Full debug information (variables, types) in RelWithDebInfo" OFF)
if(NOT LUMARO_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()
