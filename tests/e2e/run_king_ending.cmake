# Two kings against one on the same device, from a set position: the match must end drawn by
# the move rule after five moves each, and say so in the log. Given: DRAUGHTS, SCRIPT, OUT.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${DRAUGHTS} --headless --offline --seed 4 --fixed-dt 0.0166667 --data-dir ${OUT}/data
          --start-match vs-player --rule international --position B:WK16:BK36
          --frames 3000 --script ${SCRIPT}
  WORKING_DIRECTORY ${OUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "draughts ended with status ${status}")
endif()
file(READ ${OUT}/data/draughts.log log)
string(FIND "${log}" "Match over: drawn (Draw by the move rule)" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the king ending did not end drawn by the move rule; the log:\n${log}")
endif()
if(NOT EXISTS ${OUT}/king_ending.png)
  message(FATAL_ERROR "no screenshot of the drawn ending")
endif()
