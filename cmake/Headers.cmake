# lumaro_headers(<target> [<header>...])
#
# Gives a target an include folder of its own that holds links to just its own headers, under the
# paths that sources include them by ("usb/USBMan.h"): by default every header of the folder whose
# CMakeLists.txt calls this, or the headers named. A library exports that folder and nothing else,
# and the source tree's root is no include folder, so a source finds only the headers of its own
# target and of the libraries that its target links: an include of a layer above, or of a library
# not linked, does not build.
function(lumaro_headers target)
  set(headers ${ARGN})
  if(NOT headers)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # A header that moved to another target must not stay reachable through this one.
  file(REMOVE_RECURSE ${root})
  foreach(header IN LISTS headers)
    get_filename_component(source ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
    get_filename_component(folder ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${source} ${root}/${path} SYMBOLIC)
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# lumaro_link_wxbase(<target> <PUBLIC|PRIVATE> <library>...)
#
# Links libraries that are built against wxBase (wxUSE_GUI=0) into a target built against the GUI
# toolkit: their code and their headers, but not their wxBase compile flags, which must not reach
# the GUI's sources. What they link in turn that is not wx the target links itself.
function(lumaro_link_wxbase target scope)
  foreach(library IN LISTS ARGN)
    target_link_libraries(${target} ${scope} $<LINK_ONLY:${library}>)
    target_include_directories(${target} ${scope}
                               $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()
