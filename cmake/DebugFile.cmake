# lumaro_separate_debug_info(<target>)
#
# A Windows program as users get it carries neither its symbols nor its debug information, which
# are a quarter of its size: they go into <file>.debug beside it, which the program names (a GNU
# debug link, with the file's checksum) so that a debugger given both finds them. Elsewhere the
# package strips what it installs (cmake/Packaging.cmake).
function(lumaro_separate_debug_info target)
  if(NOT MINGW)
    return()
  endif()
  set(program $<TARGET_FILE:${target}>)
  # --strip-all: in a PE file the symbol table is most of what there is to take out, and
  # --strip-debug would leave it.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${program} ${program}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${program}.debug ${program}
    VERBATIM)
endfunction()
