# Cross build for 64-bit Windows with Debian's mingw-w64; the programs run here under Wine.
#   prefix=$(scripts/build-wxmsw | tail -1)
#   cmake -S . -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DLUMARO_WINDOWS_PREFIX="$prefix"
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: with GCC 12 the win32 one has no std::thread or std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(LUMARO_WINDOWS_PREFIX "" CACHE PATH
    "Where scripts/build-wxmsw put wxWidgets for MSW and GoogleTest (its last line of output)")
# try_compile projects read this file again and would otherwise see an empty prefix
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMARO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${LUMARO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs are searched on the host, where the GTK wx-config may also be: the prefix's comes first.
if(LUMARO_WINDOWS_PREFIX)
  list(PREPEND CMAKE_PROGRAM_PATH ${LUMARO_WINDOWS_PREFIX}/bin)
endif()

# The build-time tools, gtest_discover_tests and the tests run under Wine through this script, which
# keeps the processes that Wine starts beside a program from holding ninja's or ctest's output.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.py)

# Everything static, so that an .exe runs without the compiler's DLLs beside it: -static-libgcc and
# -static-libstdc++ alone would still leave libwinpthread-1.dll, which the posix model pulls in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
