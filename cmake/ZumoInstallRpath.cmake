# Run by cmake --install after the program folder is copied. The programs
# and libraries were copied as they were built, with the build's RPATH (their
# own folder and the build's program folder), so an installed program would
# still bind the build tree's libraries. Installed, they look beside
# themselves only.
set(zumo_prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB zumo_installed LIST_DIRECTORIES false "${zumo_prefix}/*")
foreach(zumo_file IN LISTS zumo_installed)
  if(IS_SYMLINK "${zumo_file}")
    continue()
  endif()
  file(READ "${zumo_file}" zumo_magic LIMIT 4 HEX)
  if(zumo_magic STREQUAL "7f454c46")
    file(RPATH_SET FILE "${zumo_file}" NEW_RPATH "$ORIGIN")
  endif()
endforeach()
