# The Debian package. `cmake --install` lays the programs out under the prefix as the
# package ships them, and CPack's DEB generator packs that tree (scripts/package.sh):
#
#   lib/zel-tavrel-chess/              the GUI, zel-tournament, assets/ (as the GUI expects)
#   lib/zel-tavrel-chess/engines/ZEL_26.7/   the engine beside its personality/ folder
#   bin/zel-tavrel-chess, bin/zel-engine, bin/zel-tournament   links to the programs
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man6, share/doc
#
# Both program folders hold the marker file "system-install": the programs then never
# write into them and keep user files in the user's folders ($XDG_DATA_HOME).
if(NOT TARGET ZEL_Tavrel_Chess OR NOT TARGET zel-tournament)
  return()
endif()

set(ZEL_PACKAGE_NAME zel-tavrel-chess)
set(ZEL_PACKAGE_MAINTAINER "the ZEL Tavrel team <zel-tavrel@users.noreply.github.com>"
    CACHE STRING "Maintainer named in the Debian package")
set(zel_pkg_lib lib/${ZEL_PACKAGE_NAME})
set(zel_pkg_engine ${zel_pkg_lib}/engines/ZEL_26.7)
set(zel_pkg_doc share/doc/${ZEL_PACKAGE_NAME})
set(zel_pkg_src ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS ZEL_Tavrel_Chess zel-tournament RUNTIME DESTINATION ${zel_pkg_lib})
install(TARGETS zel_engine RUNTIME DESTINATION ${zel_pkg_engine})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/assets/ DESTINATION ${zel_pkg_lib}/assets)
# The country flags are copied from Debian's famfamfam-flag-png at build time.
install(DIRECTORY ${ZEL_STAGE_DIR}/assets/flags/ DESTINATION ${zel_pkg_lib}/assets/flags)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/engines/ZEL_26.7/personality DESTINATION ${zel_pkg_engine}
        PATTERN ZEL_Personality_Explorer.html EXCLUDE)
install(FILES ${zel_pkg_src}/system-install DESTINATION ${zel_pkg_lib})
install(FILES ${zel_pkg_src}/system-install DESTINATION ${zel_pkg_engine})

install(FILES ${zel_pkg_src}/zel-tavrel-chess.desktop DESTINATION share/applications)
install(FILES ${zel_pkg_src}/org.zeltavrel.TavrelChess.metainfo.xml DESTINATION share/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${zel_pkg_src}/icons/zel-tavrel-chess-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME zel-tavrel-chess.png)
endforeach()
install(FILES ${zel_pkg_src}/copyright ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${zel_pkg_doc})

# Launchers (relative links, so the tree can be installed under any prefix) and the
# compressed manual pages and changelog, made while installing.
set(zel_pkg_links
  "zel-tavrel-chess=../${zel_pkg_lib}/ZEL_Tavrel_Chess"
  "zel-engine=../${zel_pkg_engine}/ZEL_26.7"
  "zel-tournament=../${zel_pkg_lib}/zel-tournament")
set(zel_pkg_gzip
  "${zel_pkg_src}/man/zel-tavrel-chess.6=share/man/man6/zel-tavrel-chess.6.gz"
  "${zel_pkg_src}/man/zel-engine.6=share/man/man6/zel-engine.6.gz"
  "${zel_pkg_src}/man/zel-tournament.6=share/man/man6/zel-tournament.6.gz"
  "${zel_pkg_src}/changelog=${zel_pkg_doc}/changelog.gz")
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  foreach(pair IN ITEMS ${zel_pkg_links})
    string(REPLACE \"=\" \";\" pair \"\${pair}\")
    list(GET pair 0 name)
    list(GET pair 1 target)
    file(MAKE_DIRECTORY \"\${root}/bin\")
    file(REMOVE \"\${root}/bin/\${name}\")
    file(CREATE_LINK \"\${target}\" \"\${root}/bin/\${name}\" SYMBOLIC)
    message(STATUS \"Link: \${root}/bin/\${name} -> \${target}\")
  endforeach()
  foreach(pair IN ITEMS ${zel_pkg_gzip})
    string(REPLACE \"=\" \";\" pair \"\${pair}\")
    list(GET pair 0 source)
    list(GET pair 1 dest)
    get_filename_component(folder \"\${root}/\${dest}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    execute_process(COMMAND gzip -9n -c \"\${source}\" OUTPUT_FILE \"\${root}/\${dest}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"gzip \${source} failed\")
    endif()
    message(STATUS \"Compressed: \${root}/\${dest}\")
  endforeach()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the ZEL Tavrel team")
set(CPACK_PACKAGE_CONTACT "${ZEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess program with a UCI engine and its personalities")
set(CPACK_PACKAGE_DESCRIPTION
  "ZEL Tavrel Chess plays chess against the personalities of its own UCI
engine, ZEL 26.7, and against other UCI and WinBoard engines. It keeps
clocks, analyses live, reviews finished games move by move, runs personality
matches, tournaments and a career mode with ratings, reads and writes PGN
files, plays and studies opening books and speaks moves aloud.

The engine is also installed for other chess programs as zel-engine, and
zel-tournament plays engine matches and tournaments from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": that section keeps its programs in /usr/games, and these launchers are
# in /usr/bin, where other chess programs look for an engine.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries are found by dpkg-shlibdeps; these are programs and fonts the GUI uses
# at run time (speech, opening web pages and folders, the board and symbol glyphs).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "espeak-ng, xdg-utils, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The package's sources and install tree (validators from Debian's desktop-file-utils,
# appstream and man-db; scripts/setup.sh installs them).
if(BUILD_TESTS)
  add_test(NAME packaging_install_tree
    COMMAND ${CMAKE_SOURCE_DIR}/tests/packaging/check_packaging.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(packaging_install_tree PROPERTIES LABELS fast TIMEOUT 120)
endif()
