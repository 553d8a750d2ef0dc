# Runs the program on a script in a fresh folder and checks what it wrote. Given:
# DRAUGHTS (the program), CHECK (the screenshot checker), SCRIPT, OUT (a folder to use).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${DRAUGHTS} --headless --offline --seed 4 --fixed-dt 0.0166667 --data-dir ${OUT}/data
          --start-match vs-computer --rule international --frames 900 --script ${SCRIPT}
  WORKING_DIRECTORY ${OUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "draughts ended with status ${status}")
endif()
execute_process(COMMAND ${CHECK} ${OUT} RESULT_VARIABLE checked)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the screenshots do not show what the script played")
endif()
