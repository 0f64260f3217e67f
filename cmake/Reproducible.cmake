# The same sources give the same bytes, whoever builds them, wherever and whenever: a program
# that writes an instrument's operating system must be one that anyone can rebuild and compare.
# What else a build would take from its surroundings is kept out here; scripts/check-reproducible
# builds twice and compares.

# The clone's folder out of file names in the code (__FILE__ in the toolkit's assertions) and in
# the debug information; the build folder inside it keeps its name relative to the clone.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)

# Archives without their members' times, owners and modes. Debian's ar does this by default,
# other systems' may not.
foreach(language C CXX)
  set(CMAKE_${language}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

# GNU ld writes the time of the link into a PE file's header. Without it the header holds zero, or
# the time of SOURCE_DATE_EPOCH when that is set, as scripts/build-windows sets it.
if(MINGW)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
