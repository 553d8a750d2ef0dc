# Builds the package, unpacks it into OUT/root and runs the installed draughts from there.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}/package
                WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}")
endif()
file(GLOB debs ${OUT}/package/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${OUT}/package, found: ${debs}")
endif()
message(STATUS "built ${debs}")

execute_process(COMMAND ${DPKG_DEB} -f ${debs} Depends OUTPUT_VARIABLE depends RESULT_VARIABLE rc)
message(STATUS "Depends: ${depends}")
foreach(needed libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0
               libsdl2-gfx-1.0-0 libcurl4 fonts-dejavu-core)
  string(FIND "${depends}" "${needed}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the package does not depend on ${needed}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} -x ${debs} ${OUT}/root RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed (${rc})")
endif()
set(root ${OUT}/root/usr)
foreach(file bin/draughts bin/draughts-perft bin/draughts-selfplay share/draughts/rules.json
             share/draughts/art/crown.png share/draughts/sounds/click.wav
             share/applications/draughts.desktop share/icons/hicolor/256x256/apps/draughts.png)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "the package has no ${file}")
  endif()
endforeach()

# With the server: its unit, pointing at the installed program and its data folder, and not
# enabled (no link under /etc).
if(EXISTS ${root}/bin/draughts-server)
  set(unit ${root}/lib/systemd/system/draughts-server.service)
  if(NOT EXISTS ${unit})
    message(FATAL_ERROR "the package carries draughts-server without its systemd unit")
  endif()
  file(READ ${unit} unit_text)
  foreach(needed "ExecStart=/usr/bin/draughts-server" "/var/lib/draughts-server")
    string(FIND "${unit_text}" "${needed}" at)
    if(at LESS 0)
      message(FATAL_ERROR "the server's unit lacks ${needed}:\n${unit_text}")
    endif()
  endforeach()
  if(EXISTS ${OUT}/root/etc/systemd)
    message(FATAL_ERROR "the package enables a unit")
  endif()
endif()

# No path of this machine's trees is compiled into the program.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" source_pattern "${SOURCE}")
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" build_pattern "${BUILD}")
file(STRINGS ${root}/bin/draughts baked REGEX "${source_pattern}|${build_pattern}")
if(baked)
  message(FATAL_ERROR "the installed draughts holds paths of the build machine: ${baked}")
endif()

# The installed game, from the temporary root, with nothing pointing it at the build tree.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DRAUGHTS_ASSETS_DIR SDL_VIDEODRIVER=dummy
          SDL_AUDIODRIVER=dummy
          ${root}/bin/draughts --headless --frames 60 --data-dir ${OUT}/data
          --screenshot ${OUT}/installed.png
  WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed draughts failed (${rc}):\n${out}")
endif()
if(NOT EXISTS ${OUT}/installed.png)
  message(FATAL_ERROR "the installed draughts wrote no screenshot:\n${out}")
endif()
file(READ ${OUT}/installed.png signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the screenshot is not a PNG (${signature})")
endif()

# A match reads the rules, the themes and the pictures from the installed folder; nothing
# it needs may be missing (a missing asset is a warning in the log, or a failed start).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DRAUGHTS_ASSETS_DIR SDL_VIDEODRIVER=dummy
          SDL_AUDIODRIVER=dummy
          ${root}/bin/draughts --headless --start-match vs-computer --rule international
          --frames 90 --data-dir ${OUT}/match-data --screenshot ${OUT}/installed-match.png
  WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc OUTPUT_VARIABLE match_out ERROR_VARIABLE match_out
  TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/installed-match.png)
  message(FATAL_ERROR "the installed draughts could not open a match (${rc}):\n${match_out}")
endif()
file(STRINGS ${OUT}/match-data/draughts.log warnings REGEX "Warning:")
if(warnings)
  message(FATAL_ERROR "the installed draughts warned during a match:\n${warnings}")
endif()
message(STATUS "the installed draughts ran and wrote ${OUT}/installed.png and installed-match.png")
