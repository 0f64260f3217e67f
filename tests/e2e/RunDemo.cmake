# cmake -DEMULATOR=<runner> -DDEMO=<demo executable> -P RunDemo.cmake
# Runs the demo unattended at once-through timing and fails unless it exits 0 with the success
# text as its last status line.
execute_process(COMMAND ${EMULATOR} ${DEMO} --unattended --timing instant
                RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors
                TIMEOUT 100)
message("${output}")
if(NOT exit_code STREQUAL "0")
  message(FATAL_ERROR "the demo ended with ${exit_code}: ${errors}")
endif()
string(REGEX MATCHALL "[^\r\n]+" lines "${output}")
list(FILTER lines EXCLUDE REGEX "^Installed version of ")
list(GET lines -1 last)
if(NOT last STREQUAL "Update completed successfully.")
  message(FATAL_ERROR "the last status line was \"${last}\"")
endif()
