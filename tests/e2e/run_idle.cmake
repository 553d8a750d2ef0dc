# Runs the app headless on the idle menu script for a short and a long time and compares
# the counts of frames whose picture changed, from the frame loop's last log line. Given:
# DRAUGHTS (the program), SCRIPT, OUT (a folder to use).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(changed_counts "")
foreach(frames 720 1800)
  execute_process(
    COMMAND ${DRAUGHTS} --headless --offline --seed 4 --fixed-dt 0.0166667
            --data-dir ${OUT}/data-${frames} --frames ${frames} --script ${SCRIPT}
    WORKING_DIRECTORY ${OUT}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "draughts ended with status ${status}")
  endif()
  file(READ ${OUT}/data-${frames}/draughts.log log)
  string(REGEX MATCH "Frame loop: ([0-9]+) frames, ([0-9]+) changed" line "${log}")
  if(NOT line)
    message(FATAL_ERROR "the log has no frame loop line")
  endif()
  if(NOT CMAKE_MATCH_1 EQUAL frames)
    message(FATAL_ERROR "ran ${CMAKE_MATCH_1} frames, not ${frames}")
  endif()
  message(STATUS "${frames} frames: ${CMAKE_MATCH_2} changed")
  list(APPEND changed_counts ${CMAKE_MATCH_2})
endforeach()
list(GET changed_counts 0 short)
list(GET changed_counts 1 long)
if(NOT short EQUAL long)
  math(EXPR extra "${long} - ${short}")
  message(FATAL_ERROR "the idle menu changed ${extra} frames in 18 s")
endif()
