# Builds the Debian packages, checks them as Debian's tools do (lintian, desktop-file-validate,
# appstreamcli, systemd-analyze), unpacks them together into OUT/root and runs the installed
# programs from there.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(require_program variable name)
  find_program(${variable} ${name})
  if(NOT ${variable})
    fail("${name} is not installed (scripts/setup installs it): the package test needs it")
  endif()
endfunction()
require_program(LINTIAN lintian)
require_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
require_program(APPSTREAMCLI appstreamcli)
require_program(SYSTEMD_ANALYZE systemd-analyze)

execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}/package
                WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("cpack failed (${rc}):\n${out}")
endif()

# One package per part, the data for any machine, the rest for this one.
set(packages draughts draughts-data draughts-tools draughts-server)
set(debs)
foreach(package ${packages})
  if(package STREQUAL draughts-data)
    set(file ${OUT}/package/${package}_${VERSION}_all.deb)
  else()
    file(GLOB file ${OUT}/package/${package}_${VERSION}_*.deb)
  endif()
  if(NOT EXISTS "${file}")
    file(GLOB built ${OUT}/package/*.deb)
    fail("no package ${package} ${VERSION}; cpack built: ${built}")
  endif()
  list(APPEND debs ${file})
  execute_process(COMMAND ${DPKG_DEB} -f ${file} Depends OUTPUT_VARIABLE depends_${package}
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(STATUS "${package}: Depends: ${depends_${package}}")
endforeach()

# What each package needs, and that the server's needs neither SDL nor the game.
function(expect_depends package)
  foreach(needed ${ARGN})
    string(FIND "${depends_${package}}" "${needed}" at)
    if(at LESS 0)
      fail("${package} does not depend on ${needed}: ${depends_${package}}")
    endif()
  endforeach()
endfunction()
expect_depends(draughts "draughts-data (= ${VERSION})" libsdl2-2.0-0 libsdl2-ttf-2.0-0
               libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-gfx-1.0-0 libcurl4 fonts-dejavu-core)
expect_depends(draughts-tools "draughts-data (= ${VERSION})")
expect_depends(draughts-server libsqlite3-0 libpq5)
if(depends_draughts-server MATCHES "sdl|draughts")
  fail("draughts-server depends on SDL or the game: ${depends_draughts-server}")
endif()

# Debian's checker: no error and no warning. Its information lines are printed, not counted.
execute_process(COMMAND ${LINTIAN} --display-info ${debs} RESULT_VARIABLE rc
                OUTPUT_VARIABLE lintian_out ERROR_VARIABLE lintian_err)
message(STATUS "lintian:\n${lintian_out}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${lintian_out}")
if(complaints OR NOT rc EQUAL 0)
  fail("lintian found errors or warnings (status ${rc}):\n${lintian_out}${lintian_err}")
endif()

foreach(deb ${debs})
  execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${OUT}/root RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("dpkg-deb -x ${deb} failed (${rc})")
  endif()
endforeach()
set(root ${OUT}/root/usr)
foreach(file games/draughts games/draughts-server games/draughts-perft games/draughts-analyse
             games/draughts-selfplay share/draughts/rules.json share/draughts/art/crown.png
             share/draughts/sounds/click.wav share/applications/draughts.desktop
             share/icons/hicolor/256x256/apps/draughts.png share/man/man6/draughts.6.gz
             share/man/man6/draughts-server.6.gz share/man/man6/draughts-perft.6.gz
             share/man/man6/draughts-analyse.6.gz share/man/man6/draughts-selfplay.6.gz)
  if(NOT EXISTS ${root}/${file})
    fail("the packages have no ${file}")
  endif()
endforeach()

# The desktop entry and the software centres' metainfo, as their own validators see them.
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${root}/share/applications/draughts.desktop
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out)
  fail("desktop-file-validate (${rc}):\n${out}")
endif()
file(GLOB metainfo ${root}/share/metainfo/*.metainfo.xml)
if(NOT metainfo)
  fail("the game's package has no metainfo in /usr/share/metainfo")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${metainfo}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Validation was successful")
  fail("appstreamcli validate (${rc}):\n${out}")
endif()
file(READ ${metainfo} metainfo_text)
if(NOT metainfo_text MATCHES "<release version=\"${VERSION}\"" OR NOT metainfo_text MATCHES "<content_rating")
  fail("the metainfo names no release ${VERSION} or no content rating:\n${metainfo_text}")
endif()

# The server's unit: the installed program, its options from the conffile in /etc/default,
# not enabled (no link under /etc/systemd), and locked down (systemd's exposure figure at
# most 1.1, every key known to systemd).
set(unit ${root}/lib/systemd/system/draughts-server.service)
file(READ ${unit} unit_text)
foreach(needed "ExecStart=/usr/games/draughts-server --data-dir /var/lib/draughts-server $DRAUGHTS_SERVER_OPTIONS"
               "EnvironmentFile=-/etc/default/draughts-server" "StandardError=journal")
  string(FIND "${unit_text}" "${needed}" at)
  if(at LESS 0)
    fail("the server's unit lacks ${needed}:\n${unit_text}")
  endif()
endforeach()
if(EXISTS ${OUT}/root/etc/systemd)
  fail("the package enables a unit")
endif()
execute_process(COMMAND ${SYSTEMD_ANALYZE} security --offline=yes --threshold=11 ${unit}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "Overall exposure level[^\n]*" figure "${out}")
message(STATUS "systemd-analyze security: ${figure}")
if(NOT rc EQUAL 0 OR err)
  fail("systemd-analyze security (${rc}): ${figure}\n${err}")
endif()
execute_process(COMMAND ${DPKG_DEB} --ctrl-tarfile ${OUT}/package/draughts-server_${VERSION}_amd64.deb
                OUTPUT_FILE ${OUT}/server-control.tar)
file(ARCHIVE_EXTRACT INPUT ${OUT}/server-control.tar DESTINATION ${OUT}/server-control)
file(READ ${OUT}/server-control/conffiles conffiles)
if(NOT conffiles STREQUAL "/etc/default/draughts-server\n")
  fail("draughts-server's conffiles: ${conffiles}")
endif()

# The options file ships every option commented out at its default; those defaults are
# options the installed server takes and serves with.
file(STRINGS ${OUT}/root/etc/default/draughts-server defaults_lines)
set(options_line)
foreach(line ${defaults_lines})
  if(NOT line MATCHES "^#")
    fail("/etc/default/draughts-server sets something: ${line}")
  endif()
  if(line MATCHES "^#DRAUGHTS_SERVER_OPTIONS=\"(.*)\"$")
    set(options_line "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT options_line MATCHES "--listen 127.0.0.1:7350")
  fail("/etc/default/draughts-server shows no default options line: ${options_line}")
endif()
# Here on a free port, with the database in a folder of the test's.
string(REPLACE "--listen 127.0.0.1:7350" "--listen 127.0.0.1:0" options_line "${options_line}")
string(REPLACE "sqlite:/var/lib/draughts-server/" "sqlite:${OUT}/server-data/" options_line
       "${options_line}")
separate_arguments(options UNIX_COMMAND "${options_line}")
execute_process(COMMAND timeout -s TERM 3 ${root}/games/draughts-server
                        --data-dir ${OUT}/server-data ${options}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT rc EQUAL 124 OR NOT out MATCHES "draughts-server listening on 127.0.0.1:[0-9]+")
  fail("the installed server with the options file's defaults (${options_line}) did not "
       "serve until stopped (status ${rc}):\n${out}\n${err}")
endif()

# Every installed program tells its version, with nothing pointing it at the build tree.
foreach(program draughts draughts-server draughts-perft draughts-analyse draughts-selfplay)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DRAUGHTS_ASSETS_DIR
                          ${root}/games/${program} --version
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^${program} ${VERSION}\n")
    fail("the installed ${program} --version (${rc}): ${out}")
  endif()
endforeach()

# No path of this machine's trees is compiled into the programs.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" source_pattern "${SOURCE}")
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" build_pattern "${BUILD}")
foreach(program draughts draughts-server draughts-perft)
  file(STRINGS ${root}/games/${program} baked REGEX "${source_pattern}|${build_pattern}")
  if(baked)
    fail("the installed ${program} holds paths of the build machine: ${baked}")
  endif()
endforeach()

# The tools find the data package's rules from /usr/games.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DRAUGHTS_ASSETS_DIR
                        ${root}/games/draughts-perft international 3
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT out MATCHES "perft\\(1\\) = 9\nperft\\(2\\) = 81\nperft\\(3\\) = 658\n")
  fail("the installed draughts-perft (${rc}):\n${out}${err}")
endif()

# The installed game, from the temporary root, with nothing pointing it at the build tree.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DRAUGHTS_ASSETS_DIR SDL_VIDEODRIVER=dummy
          SDL_AUDIODRIVER=dummy
          ${root}/games/draughts --headless --frames 60 --data-dir ${OUT}/data
          --screenshot ${OUT}/installed.png
  WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 120)
if(NOT rc EQUAL 0)
  fail("the installed draughts failed (${rc}):\n${out}")
endif()
if(NOT EXISTS ${OUT}/installed.png)
  fail("the installed draughts wrote no screenshot:\n${out}")
endif()
file(READ ${OUT}/installed.png signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  fail("the screenshot is not a PNG (${signature})")
endif()

# A match reads the rules, the themes and the pictures from the installed folder; nothing
# it needs may be missing (a missing asset is a warning in the log, or a failed start).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DRAUGHTS_ASSETS_DIR SDL_VIDEODRIVER=dummy
          SDL_AUDIODRIVER=dummy
          ${root}/games/draughts --headless --start-match vs-computer --rule international
          --frames 90 --data-dir ${OUT}/match-data --screenshot ${OUT}/installed-match.png
  WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc OUTPUT_VARIABLE match_out ERROR_VARIABLE match_out
  TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/installed-match.png)
  fail("the installed draughts could not open a match (${rc}):\n${match_out}")
endif()
file(STRINGS ${OUT}/match-data/draughts.log warnings REGEX "Warning:")
if(warnings)
  fail("the installed draughts warned during a match:\n${warnings}")
endif()
message(STATUS "the installed draughts ran and wrote ${OUT}/installed.png and installed-match.png")
