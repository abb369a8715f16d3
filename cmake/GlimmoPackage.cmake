# Manual pages, and the Debian package of both programs (cpack -G DEB in a
# Release build): programs in /usr/bin, pages in /usr/share/man/man1.
include(GNUInstallDirs)

# Debian keeps manual pages compressed.
set(GLIMMO_MAN_PAGES glimmo_judge.1 glimmo.1)
set(GLIMMO_COMPRESSED_MAN_PAGES)
foreach(page ${GLIMMO_MAN_PAGES})
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/man/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND GLIMMO_COMPRESSED_MAN_PAGES ${compressed})
endforeach()
add_custom_target(glimmo_man_pages ALL DEPENDS ${GLIMMO_COMPRESSED_MAN_PAGES})
install(FILES ${GLIMMO_COMPRESSED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME glimmo)
set(CPACK_PACKAGE_VENDOR "The glimmo developers")
set(CPACK_PACKAGE_CONTACT "The glimmo developers <glimmo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "referee for a one-player match-3 stone game played by a program, with its tools")
set(CPACK_PACKAGE_DESCRIPTION
    "glimmo_judge plays a game against a player program through two files and the shell;\
 glimmo makes fresh games from a seed, audits and replays records, runs arenas of many\
 players on many games, and runs players in a sandbox.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the programs link, found by dpkg-shlibdeps; the sandbox runs bwrap;
# the Python module (where it is built) needs its interpreter and numpy. Build the
# package with -DCMAKE_INSTALL_PREFIX=/usr so that the module lands in Debian's
# module path, /usr/lib/python3/dist-packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap")
if(GLIMMO_PYTHON_MODULE_BUILT)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${GLIMMO_PYTHON_PACKAGE_DEPENDS}")
endif()
include(CPack)
