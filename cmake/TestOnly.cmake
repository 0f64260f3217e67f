# The simulation, the test support and the benchmarks serve the tests, the fuzz tools and the
# demo, never the program that users run. Each of them is marked test-only, and each product is
# checked, once every target and link of the tree is known, to reach none of them.

# lumaro_test_only(<target>...)
function(lumaro_test_only)
  set_target_properties(${ARGN} PROPERTIES LUMARO_TEST_ONLY TRUE)
endfunction()

# lumaro_product(<target>)
#
# Fails the configure if the target links a test-only target, directly or through other
# libraries, naming the chain of links that reaches it. The check runs at the end of the top
# directory, after every link that any directory adds.
function(lumaro_product target)
  # A deferred call reads its arguments' variables when it runs: name the target now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
                                           CALL _lumaro_check_product [[${target}]])")
endfunction()

function(_lumaro_check_product product)
  # Breadth first, so that the chain named is a shortest one; a chain is its targets joined by
  # " -> ".
  set(queue ${product})
  set(seen ${product})
  while(queue)
    list(POP_FRONT queue chain)
    string(REGEX REPLACE "^.* -> " "" target "${chain}")
    get_target_property(test_only ${target} LUMARO_TEST_ONLY)
    if(test_only)
      message(FATAL_ERROR "${product} links test-only code: ${chain}\n"
                          "${target} serves the tests and the demo, never the product.")
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(usage ${target} INTERFACE_LINK_LIBRARIES)
    if(usage)
      list(APPEND links ${usage})
    endif()
    foreach(link IN LISTS links)
      # lumaro_link_wxbase links through $<LINK_ONLY:...>; other entries are no targets of ours.
      if(link MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
        set(link ${CMAKE_MATCH_1})
      endif()
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      if(NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND queue "${chain} -> ${link}")
      endif()
    endforeach()
  endwhile()
endfunction()
