# cmake -DTARGET=<fuzz target> -DINPUTS=<folder>;<folder>... -P Replay.cmake
#
# Runs the fuzz target once over every file in the folders (a folder that does not exist holds
# none): a libFuzzer program given files runs each of them once, and fails at the first crash.
# What the parsers print of their own (the driver check's diagnostics) is left out; libFuzzer's
# and the sanitizers' reports are not.
set(inputs "")
foreach(folder IN LISTS INPUTS)
  file(GLOB files LIST_DIRECTORIES false "${folder}/*")
  list(APPEND inputs ${files})
endforeach()
if(NOT inputs)
  message(FATAL_ERROR "No inputs in ${INPUTS}")
endif()
execute_process(COMMAND ${TARGET} -close_fd_mask=3 ${inputs} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${result}) on one of its inputs")
endif()
