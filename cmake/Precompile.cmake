# Precompiled headers, chosen for each target from its own sources: most of a test's or a window's
# compile time is spent parsing the standard library, GoogleTest and wxWidgets again in every
# source. A target of at least three sources that share GoogleTest's or wxWidgets' headers
# precompiles the headers of those libraries that two or more of its sources include, in the
# target's own flags (the wxBase and GUI flags differ, and so do the sanitizers'). Project headers
# and the system's C headers stay out: a source must keep finding its own, and their order can
# matter.
#
# The choice is made once every directory is read, so that no CMakeLists.txt has to ask for it.
# LUMARO_PRECOMPILE=OFF builds without them, to see that every source includes what it uses.

# mingw-w64's GCC 12 loses the system-header status of the standard library's inlined code when it
# comes from a precompiled header, and then warns of overlapping or out-of-bounds copies inside
# std::string that cannot happen.
if(MINGW AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(precompile_by_default OFF)
else()
  set(precompile_by_default ON)
endif()
option(LUMARO_PRECOMPILE "Precompile the library headers that a target's sources share"
       ${precompile_by_default})

function(_lumaro_shared_library_headers target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(cpp_sources)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$" AND NOT source MATCHES "^\\$<")
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${folder})
      # What the build generates is not there yet.
      if(NOT source MATCHES "^${PROJECT_BINARY_DIR}/")
        list(APPEND cpp_sources ${source})
      endif()
    endif()
  endforeach()
  set(shared)
  list(LENGTH cpp_sources count)
  if(count LESS 3)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(seen)
  foreach(source IN LISTS cpp_sources)
    # The standard library's headers have no extension; GoogleTest's and wxWidgets' have a folder.
    file(STRINGS ${source} includes REGEX "^#include <([a-z_]+|gtest/[a-z_-]+\\.h|gmock/[a-z_-]+\\.h|wx/[a-z/_]+\\.h)>")
    list(TRANSFORM includes REPLACE "^#include <([^>]+)>.*" "\\1")
    list(REMOVE_DUPLICATES includes)
    foreach(header IN LISTS includes)
      if(header IN_LIST seen AND NOT header IN_LIST shared)
        list(APPEND shared ${header})
      endif()
      list(APPEND seen ${header})
    endforeach()
  endforeach()
  # The standard library's headers alone are parsed quickly enough that a header of their own
  # costs a target more than it saves.
  if(NOT shared MATCHES "(^|;)(gtest|gmock|wx)/")
    set(shared)
  endif()
  list(SORT shared)
  list(TRANSFORM shared REPLACE "(.+)" "<\\1>")
  set(${out} "${shared}" PARENT_SCOPE)
endfunction()

function(_lumaro_precompile_folder folder)
  get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      _lumaro_shared_library_headers(${target} headers)
      if(headers)
        target_precompile_headers(${target} PRIVATE ${headers})
      endif()
    endif()
  endforeach()
  get_directory_property(subfolders DIRECTORY ${folder} SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    _lumaro_precompile_folder(${subfolder})
  endforeach()
endfunction()

if(LUMARO_PRECOMPILE)
  # ccache keeps the sources that use a precompiled header only when the compiler's preprocessed
  # output names the header instead of inlining it (GCC's -fpch-preprocess; clang does so itself).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  endif()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
                 CALL _lumaro_precompile_folder ${PROJECT_SOURCE_DIR})
endif()
