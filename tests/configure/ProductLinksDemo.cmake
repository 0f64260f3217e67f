# Injected into a configure of the tree (CMAKE_PROJECT_INCLUDE): once every directory is read, the
# product links the demo's library, and through it the simulation. The configure must fail and
# name the chain of links.
cmake_language(DEFER CALL target_link_libraries lumaro-update PRIVATE lumaro_demo)
