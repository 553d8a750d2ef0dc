# The build tree's assets folder, the install and the Debian package.
#
# build/share/draughts mirrors the installed assets folder (see src/paths): a link to each
# entry of assets/, next to the sounds that tools/make-sounds writes there.
file(MAKE_DIRECTORY ${DRAUGHTS_BUILD_ASSETS_DIR})
file(GLOB staged LIST_DIRECTORIES true ${DRAUGHTS_BUILD_ASSETS_DIR}/*)
foreach(entry ${staged})
  if(IS_SYMLINK ${entry} AND NOT EXISTS ${entry})
    file(REMOVE ${entry})  # its asset went away
  endif()
endforeach()
file(GLOB asset_entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
foreach(entry ${asset_entries})
  get_filename_component(name ${entry} NAME)
  if(NOT IS_SYMLINK ${DRAUGHTS_BUILD_ASSETS_DIR}/${name})
    file(CREATE_LINK ${entry} ${DRAUGHTS_BUILD_ASSETS_DIR}/${name} SYMBOLIC)
  endif()
endforeach()

# The documents built from packaging/: the manual pages and the changelog, gzipped as Debian
# wants them, and the AppStream metainfo. Their version is PROJECT_VERSION; their date is
# that of the changelog's newest entry, which must name the same version.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^draughts \\(([^)]+)\\) "
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog begins with \"${changelog_head}\": its newest entry "
                      "must be that of version ${PROJECT_VERSION} (project() in CMakeLists.txt)")
endif()
set(year)
foreach(line ${changelog_lines})
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    math(EXPR day "${CMAKE_MATCH_1}")
    set(month_name ${CMAKE_MATCH_2})
    set(year ${CMAKE_MATCH_3})
    break()
  endif()
endforeach()
if(NOT year)
  message(FATAL_ERROR "packaging/changelog: the newest entry has no trailer line with a date")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${month_name} month)
math(EXPR month "${month} + 1")
foreach(part day month)
  if(${part} LESS 10)
    set(${part} 0${${part}})
  endif()
endforeach()
set(DRAUGHTS_RELEASE_DATE ${year}-${month}-${day})

# The AppStream id, and the address the packages give for their maintainer: placeholders
# until the project has a domain of its own.
set(DRAUGHTS_APP_ID org.example.draughts)
set(DRAUGHTS_PACKAGE_MAINTAINER "Draughts developers <draughts@example.org>" CACHE STRING
    "The Maintainer field of the Debian packages")

set(documents ${CMAKE_BINARY_DIR}/packaging)
find_program(GZIP gzip REQUIRED)
# One page per installed program, packaging/man/PROGRAM.6 (tests/cli checks each against the
# program's --help); each is installed with its program below.
file(GLOB pages RELATIVE ${CMAKE_SOURCE_DIR}/packaging/man CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/packaging/man/*.6)
list(TRANSFORM pages REPLACE "\\.6$" "")
set(compressed)
foreach(page ${pages})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/man/${page}.6 ${documents}/man/${page}.6 @ONLY)
  list(APPEND compressed ${documents}/man/${page}.6.gz)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${documents}/changelog COPYONLY)
list(APPEND compressed ${documents}/changelog.gz)
foreach(file ${compressed})
  string(REGEX REPLACE "\\.gz$" "" plain ${file})
  # -n: no name or time stamp inside, so the same page makes the same package.
  add_custom_command(OUTPUT ${file} COMMAND ${GZIP} -9nkf ${plain} DEPENDS ${plain} VERBATIM)
endforeach()
add_custom_target(draughts_documents ALL DEPENDS ${compressed})
configure_file(${CMAKE_SOURCE_DIR}/packaging/draughts.metainfo.xml.in
               ${documents}/${DRAUGHTS_APP_ID}.metainfo.xml @ONLY)

# cmake --install and the Debian packages. Each file belongs to one component, and each
# component is one package:
#   game    draughts          the game, its desktop entry, icon and metainfo
#   server  draughts-server   the server, its systemd unit and the unit's options file
#   tools   draughts-tools    draughts-perft, draughts-analyse, draughts-selfplay
#   data    draughts-data     the assets and sounds the game and the tools read (any machine)
# The programs go to <prefix>/games, where Debian keeps games, their servers and engines.
set(games_dir ${DRAUGHTS_INSTALL_GAMESDIR})
set(man_dir ${CMAKE_INSTALL_MANDIR}/man6)
function(draughts_install_package_documents component package)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${documents}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

install(TARGETS draughts RUNTIME DESTINATION ${games_dir} COMPONENT game)
install(FILES ${documents}/man/draughts.6.gz DESTINATION ${man_dir} COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/draughts.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/assets/art/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME draughts.png
        COMPONENT game)
install(FILES ${documents}/${DRAUGHTS_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
draughts_install_package_documents(game draughts)

set(tools draughts-perft draughts-analyse draughts-selfplay)
install(TARGETS ${tools} RUNTIME DESTINATION ${games_dir} COMPONENT tools)
foreach(tool ${tools})
  install(FILES ${documents}/man/${tool}.6.gz DESTINATION ${man_dir} COMPONENT tools)
endforeach()
draughts_install_package_documents(tools draughts-tools)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${DRAUGHTS_INSTALL_ASSETS_DIR}
        COMPONENT data)
install(DIRECTORY ${DRAUGHTS_SOUNDS_DIR}/ DESTINATION ${DRAUGHTS_INSTALL_ASSETS_DIR}/sounds
        COMPONENT data)
draughts_install_package_documents(data draughts-data)

# The server with its unit and the unit's options file, once the server exists. Both are
# written at install time: the paths in the unit are those of the prefix installed to (the
# package's /usr, whose options file is /etc/default/draughts-server, or /usr/local/...).
set(package_components game tools data)
if(TARGET draughts-server)
  list(APPEND package_components server)
  install(TARGETS draughts-server RUNTIME DESTINATION ${games_dir} COMPONENT server)
  install(FILES ${documents}/man/draughts-server.6.gz DESTINATION ${man_dir} COMPONENT server)
  draughts_install_package_documents(server draughts-server)
  # Installed, not enabled: `systemctl enable --now draughts-server` starts it. An options
  # file that is already there is the operator's and stays as it is.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(DRAUGHTS_SERVER_DEFAULTS /etc/default/draughts-server)
    else()
      set(DRAUGHTS_SERVER_DEFAULTS \"\${CMAKE_INSTALL_PREFIX}/etc/default/draughts-server\")
    endif()
    set(DRAUGHTS_SERVER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${games_dir}/draughts-server\")
    set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/draughts-server.service\")
    configure_file(${CMAKE_SOURCE_DIR}/packaging/draughts-server.service.in \"\${unit}\" @ONLY)
    message(STATUS \"Installing: \${unit}\")
    set(defaults \"\$ENV{DESTDIR}\${DRAUGHTS_SERVER_DEFAULTS}\")
    if(EXISTS \"\${defaults}\")
      message(STATUS \"Keeping: \${defaults}\")
    else()
      configure_file(${CMAKE_SOURCE_DIR}/packaging/draughts-server.default \"\${defaults}\" COPYONLY)
      message(STATUS \"Installing: \${defaults}\")
    endif()"
    COMPONENT server)
  # The package's control files: the options file is a conffile (dpkg keeps the operator's
  # changes), and a running server is stopped before its program is removed.
  file(MAKE_DIRECTORY ${documents}/server-control)
  file(WRITE ${documents}/server-control/conffiles "/etc/default/draughts-server\n")
  foreach(script prerm postrm)
    file(COPY ${CMAKE_SOURCE_DIR}/packaging/draughts-server.${script}
         DESTINATION ${documents}/server-control
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    file(RENAME ${documents}/server-control/draughts-server.${script}
         ${documents}/server-control/${script})
  endforeach()
endif()

# cpack -G DEB (from the build folder): one package per component, in build/package.
set(CPACK_PACKAGE_NAME draughts)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Draughts developers")
set(CPACK_PACKAGE_CONTACT "${DRAUGHTS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY draughts)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_COMPONENTS_ALL ${package_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE draughts)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debug symbols: a RelWithDebInfo or Debug build puts them in -dbgsym packages beside the
# stripped programs; a Release build has none to keep and is stripped.
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DraughtsDebugPackages.cmake)
else()
  set(CPACK_STRIP_FILES ON)
endif()
# The depends on shared libraries come from dpkg-shlibdeps where it is installed
# (dpkg-dev), else from the list below; the font is read at run time, so no tool finds it.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(sdl)
  set(server_libraries)
else()
  set(sdl "libsdl2-2.0-0, libsdl2-ttf-2.0-0, libsdl2-image-2.0-0, libsdl2-gfx-1.0-0, ")
  set(server_libraries "libsqlite3-0, libpq5")
endif()
set(data_version "draughts-data (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_GAME_PACKAGE_NAME draughts)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "${data_version}, fonts-dejavu-core")
else()
  set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
      "${data_version}, fonts-dejavu-core, ${sdl}libsdl2-mixer-2.0-0, libcurl4")
endif()
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "draughts-server, draughts-tools")
set(CPACK_DEBIAN_GAME_DESCRIPTION "board game of draughts (checkers) in eight rule variants
Play draughts against the computer at four levels, from Easy to Expert, or
against a friend on the same device, in the American, International,
Canadian, Brazilian, Portuguese, Italian, English and Czech rules, in a
portrait, phone-shaped window.

An account keeps coins, statistics and a place on the leaderboard. Online,
two players on two machines meet through the game server (package
draughts-server), each stakes half the room's coins and they play in step;
when no server answers, the game plays offline.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME draughts-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "${server_libraries}")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${documents}/server-control/conffiles;${documents}/server-control/prerm;${documents}/server-control/postrm")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "game server for draughts: accounts and online rooms
The server behind online play in the draughts game. It keeps the accounts,
coins, statistics and leaderboard of the players in an SQLite database (or
on a PostgreSQL server) and serves them as JSON over HTTP; on the same
address, its realtime rooms (a WebSocket service) let two players on two
machines play a match.

A systemd unit comes with it, installed but not enabled, that runs it as a
dynamic user of its own with its data in /var/lib/draughts-server, its
options in /etc/default/draughts-server and its log in the journal. It needs
neither SDL nor the game.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME draughts-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${data_version}")
if(NOT DPKG_SHLIBDEPS)
  string(APPEND CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS ", ${sdl}")
  string(REGEX REPLACE ", $" "" CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS}")
endif()
# Each description: the synopsis, then the extended text (a line that starts with a space is
# shown as it is).
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line tools of the draughts game: perft, analysis, self-play
Three programs on the move generator, the search engine and the computer
player of the draughts game:
 * draughts-perft counts the move sequences from a variant's start position;
 * draughts-analyse searches a position and prints the best move;
 * draughts-selfplay plays headless matches of the computer player.
Perft checks the move generators against published tables; the other two
measure the search engine and the computer's levels.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME draughts-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION "data of the draughts game: rules, pictures and sounds
The rule variants, room groups, coin packs, board themes, pictures and sounds
that the draughts game (package draughts) and its command-line tools
(package draughts-tools) read.")
include(CPack)
