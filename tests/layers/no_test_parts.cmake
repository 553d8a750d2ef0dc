# Fails when the program's symbols name a test fake or a demonstration scene.
set(pattern "FakeHttpClient|FakeBanner|FakeInterstitial|FakeRewardedVideo|FakeReviewService|BuildDemoScene|BuildDialogDemoScene")
execute_process(COMMAND ${NM} -C ${PROGRAM} COMMAND wc -l OUTPUT_VARIABLE count
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT count GREATER 1000)
  message(FATAL_ERROR "nm could not read ${PROGRAM} (${count} symbols)")
endif()
execute_process(COMMAND ${NM} -C ${PROGRAM} COMMAND grep -E "${pattern}" OUTPUT_VARIABLE found)
if(NOT found STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} carries test parts:\n${found}")
endif()
message(STATUS "${count} symbols, none of a test fake or a demonstration scene")
