# The product's command line without a display, as a desktop's menu or a terminal without one
# starts it: --help and --version answer and exit 0, anything else is refused with 2, and no
# window is tried.
#
# Usage: cmake -DPROGRAM=<lumaro-update> [-DEMULATOR=<wine>] -P command-line-test.cmake
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

set(failures 0)
# expect(<name> <exit code> <output regex> <error regex> <argument>...)
function(expect name code output_regex error_regex)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 60)
  set(ok TRUE)
  if(NOT result STREQUAL code)
    set(ok FALSE)
  endif()
  if(NOT output MATCHES "${output_regex}" OR NOT error MATCHES "${error_regex}")
    set(ok FALSE)
  endif()
  if(NOT ok)
    message("FAILED: ${name}: exit ${result} (not ${code})\n--- output:\n${output}\n--- error:\n${error}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# Under Wine, standard error also carries notes of its own: it is looked at only for a refusal.
expect("--help" 0 "^Usage: lumaro-update \\[--help \\| --version\\]\n.*  --version  " ".*" --help)
expect("--version" 0 "^Lumaro OS Update, release 111, build 245\n$" ".*" --version)
expect("an unknown option" 2 "^$" "lumaro-update: unknown option '--verbose'\nTry 'lumaro-update --help'" --verbose)
expect("an argument" 2 "^$" "lumaro-update: unexpected argument 'update.bin'\n" update.bin)
expect("two options" 2 "^$" "lumaro-update: one option at a time, not also '--version'\n" --help --version)
expect("--capture without a file" 2 "^$" "lumaro-update: a file name must follow '--capture'\n" --capture)
expect("--capture with more" 2 "^$" "lumaro-update: one option at a time, not also '--help'\n" --capture c.pcapng --help)
expect("--help names the languages" 0 "  --lang CODE\n.* en, de, es, fr, it, ja, zh_CN\n" ".*" --help)
expect("--lang with a code that it does not speak" 2 "^$"
       "lumaro-update: unknown language 'pt' \\(one of en, de, es, fr, it, ja, zh_CN\\)\n" --capture c.pcapng --lang pt)
expect("--lang without a code" 2 "^$" "lumaro-update: a language code must follow '--lang'\n" --lang)
expect("--lang twice" 2 "^$" "lumaro-update: once only '--lang'\n" --lang de --capture c.pcapng --lang fr)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} command line case(s) failed")
endif()
message("All command line cases passed.")
