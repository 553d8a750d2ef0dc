# Runs the program on copies of the assets, each with one file damaged. Without the rules or
# the authored content it must say why (the loader's message) and exit non-zero at once;
# with damaged advert and backend settings it plays on with the built-in ones and a warning.
# Given: DRAUGHTS (the program), ASSETS (the good assets folder), OUT (a folder to use).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

# damage(NAME FILE TEXT): a copy of the assets in OUT/NAME whose FILE holds TEXT.
function(damage name file text)
  file(COPY ${ASSETS}/ DESTINATION ${OUT}/${name}/assets)
  file(WRITE ${OUT}/${name}/assets/${file} "${text}")
endfunction()

# run(NAME [OPTIONS...]): runs the splash and the login screen on OUT/NAME's assets; sets
# status and output.
function(run name)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DRAUGHTS_ASSETS_DIR=${OUT}/${name}/assets
            ${DRAUGHTS} --headless ${ARGN} --frames 200 --data-dir ${OUT}/${name}/data
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  set(status ${result} PARENT_SCOPE)
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_refused name file text fragment)
  damage(${name} ${file} "${text}")
  run(${name} --offline)
  if(status EQUAL 0)
    message(FATAL_ERROR "${name}: the program exited 0 with ${file} damaged")
  endif()
  string(FIND "${output}" "the game cannot start: " said)
  string(FIND "${output}" "${fragment}" named)
  if(said EQUAL -1 OR named EQUAL -1)
    message(FATAL_ERROR "${name}: expected the loader's message naming '${fragment}', got:\n${output}")
  endif()
endfunction()

# The backend settings are read only when the game looks for its server (not --offline).
function(expect_fallback name file fragment)
  damage(${name} ${file} "{")
  run(${name} ${ARGN})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: a damaged ${file} ended the run with ${status}:\n${output}")
  endif()
  string(FIND "${output}" "${fragment}" warned)
  if(warned EQUAL -1)
    message(FATAL_ERROR "${name}: no warning '${fragment}' about ${file}:\n${output}")
  endif()
endfunction()

expect_refused(no_variant rules.json "{\"rules\": []}" "rules.json: field 'rules': expected at least one variant")
expect_refused(huge_board rules.json "{\"rules\": [{\"id\": \"x\", \"boardSize\": 1000, \"pawnInitialRowCount\": 3}]}" "variant 'x': field 'boardSize'")
expect_refused(broken_themes BoardThemes.json "{\"themes\": [" "BoardThemes.json")
expect_refused(broken_groups GameRoomGroupsInfoScriptable.json "[]" "GameRoomGroupsInfoScriptable.json")
expect_fallback(broken_adverts AdSettings.json "Advert settings not read, using the built-in ones" --offline)
expect_fallback(broken_backend BackendSettings.json "No game server address, playing offline")
