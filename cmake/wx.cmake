# wxWidgets through wx-config, as two interface targets:
#   wx::base - wxBase only (events, timers, console event loop); for update/ and usb/
#   wx::gui  - the GUI toolkit with XRC; for app/ only
find_program(WX_CONFIG wx-config REQUIRED)

function(lumaro_wx_target name)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${ARGN}
                  OUTPUT_VARIABLE cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${ARGN}
                  OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  set(defs "")
  set(dirs "")
  set(other "")
  foreach(flag IN LISTS cxxflags)
    if(flag MATCHES "^-D(.*)")
      list(APPEND defs "${CMAKE_MATCH_1}")
    elseif(flag MATCHES "^-I(.*)")
      list(APPEND dirs "${CMAKE_MATCH_1}")
    else()
      list(APPEND other "${flag}")
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_compile_definitions(${name} INTERFACE ${defs})
  # wx headers are not ours to keep warning-free
  target_include_directories(${name} SYSTEM INTERFACE ${dirs})
  target_compile_options(${name} INTERFACE ${other})
  target_link_libraries(${name} INTERFACE ${libs})
endfunction()

lumaro_wx_target(wx_base base)
lumaro_wx_target(wx_gui std xrc xml)
add_library(wx::base ALIAS wx_base)
add_library(wx::gui ALIAS wx_gui)
