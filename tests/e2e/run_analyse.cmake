# draughts-analyse through a saved game: one line per position for a good game, and a refusal
# naming the line of an illegal move with a non-zero exit. Given: ANALYSE, GOOD, ILLEGAL.
execute_process(COMMAND ${ANALYSE} american --depth 4 --pdn ${GOOD}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the good game was refused (${status}): ${err}")
endif()
string(REGEX MATCHALL "[^\n]+\n" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 5 OR NOT out MATCHES "^start: score -?[0-9]+ best [0-9]+-[0-9]+\n1\\. 11-15: "
   OR NOT out MATCHES "\n2\\.\\.\\. 25x18: score -?[0-9]+ best ")
  message(FATAL_ERROR "expected a line per position, got:\n${out}")
endif()
execute_process(COMMAND ${ANALYSE} american --depth 4 --pdn ${ILLEGAL}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "line 4: move 2\\. 15-19 is not legal here")
  message(FATAL_ERROR "the illegal move was not refused with its line (${status}): ${err}")
endif()
