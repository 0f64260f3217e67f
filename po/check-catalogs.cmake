# The catalogs as the test command checks them: each compiles with its formats checked (msgfmt
# --check), has no fuzzy and no untranslated entry, and translates every text that the sources
# have now; the repository's template is the one that the build extracts from them.
#
# Usage: cmake -DPOT=<extracted .pot> -DPO_FOLDER=<po/> "-DLANGUAGES=de;fr;..." -P check-catalogs.cmake
find_program(MSGFMT msgfmt REQUIRED)
find_program(MSGATTRIB msgattrib REQUIRED)
find_program(MSGCMP msgcmp REQUIRED)

set(failures 0)
function(fail what)
  message("FAILED: ${what}")
  math(EXPR failures "${failures} + 1")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${POT} ${PO_FOLDER}/lumaro-update.pot
                RESULT_VARIABLE stale)
if(NOT stale EQUAL 0)
  fail("po/lumaro-update.pot is not the template that the sources give: copy ${POT} over it")
endif()

foreach(language IN LISTS LANGUAGES)
  set(catalog ${PO_FOLDER}/${language}.po)
  execute_process(COMMAND ${MSGFMT} --check --output-file=/dev/null ${catalog}
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    fail("${language}: msgfmt --check\n${errors}")
  endif()
  foreach(kind untranslated only-fuzzy)
    execute_process(COMMAND ${MSGATTRIB} --${kind} --no-obsolete ${catalog}
                    OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
    # The header is an entry with an empty text: anything beyond it is one of these.
    string(REGEX MATCHALL "\nmsgid \"[^\n]+" texts "\n${entries}")
    list(FILTER texts EXCLUDE REGEX "^\nmsgid \"\"$")
    if(texts)
      fail("${language}: ${kind} entries:${texts}")
    endif()
  endforeach()
  execute_process(COMMAND ${MSGCMP} ${catalog} ${POT} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    fail("${language}: not every text of the sources is translated\n${errors}")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} catalog check(s) failed")
endif()
message("All catalogs are complete and checked.")
