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

# cmake --install: the programs, the assets with the generated sounds, the desktop entry and
# its icon; the server with its systemd unit once the server exists.
install(TARGETS draughts draughts-perft draughts-selfplay draughts-analyse
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${DRAUGHTS_INSTALL_ASSETS_DIR}
        COMPONENT game)
install(DIRECTORY ${DRAUGHTS_SOUNDS_DIR}/ DESTINATION ${DRAUGHTS_INSTALL_ASSETS_DIR}/sounds
        COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/draughts.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/assets/art/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME draughts.png
        COMPONENT game)

# The packages of the shared libraries come from dpkg-shlibdeps where it is installed
# (dpkg-dev); the font is read at run time, so no tool can find it.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(draughts_package_depends fonts-dejavu-core)
else()
  set(draughts_package_depends
    libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-gfx-1.0-0
    libcurl4 fonts-dejavu-core)
endif()
# The server arrives with its own folders (server/, added before this file is read).
if(TARGET draughts-server)
  install(TARGETS draughts-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
  # Installed, not enabled: `systemctl enable --now draughts-server` starts it. Written at
  # install time, so the program's path is that of the prefix installed to (/usr in the
  # package, /usr/local by default).
  install(CODE "
    set(DRAUGHTS_SERVER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/draughts-server\")
    configure_file(${CMAKE_SOURCE_DIR}/packaging/draughts-server.service.in
                   \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/draughts-server.service\" @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/draughts-server.service\")"
    COMPONENT game)
  if(NOT DPKG_SHLIBDEPS)
    list(APPEND draughts_package_depends libsqlite3-0)
  endif()
endif()

# cpack -G DEB (from the build folder): one package with everything above.
set(CPACK_PACKAGE_NAME draughts)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "Draughts")
set(CPACK_PACKAGE_CONTACT "Draughts developers <draughts@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Draughts (checkers) in eight national rule variants")
set(CPACK_PACKAGE_INSTALL_DIRECTORY draughts)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
list(JOIN draughts_package_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
