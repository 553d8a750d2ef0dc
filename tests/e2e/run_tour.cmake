# Runs the whole app from its splash on the tour script in a fresh folder, with no game
# server, and checks what it wrote. Given: DRAUGHTS (the program), CHECK (the screenshot
# checker), SCRIPT, OUT (a folder to use).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${DRAUGHTS} --headless --offline --seed 4 --fixed-dt 0.0166667 --data-dir ${OUT}/data
          --frames 3000 --script ${SCRIPT}
  WORKING_DIRECTORY ${OUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "draughts ended with status ${status}")
endif()
# The guest login must have found no server and fallen back to offline mode.
file(READ ${OUT}/data/draughts.log log)
string(FIND "${log}" "Playing offline" offline)
if(offline EQUAL -1)
  message(FATAL_ERROR "the log does not say the guest login fell back to offline mode")
endif()
string(FIND "${log}" "The run ended before every script line was due" cut)
if(NOT cut EQUAL -1)
  message(FATAL_ERROR "the run ended before the tour did")
endif()
execute_process(COMMAND ${CHECK} ${OUT} RESULT_VARIABLE checked)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the screenshots do not show the screens the tour went through")
endif()
