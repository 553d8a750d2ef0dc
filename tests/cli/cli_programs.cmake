# One program held to the shared command-line conventions, run as it is from the build tree:
#   --help       the usage on standard output (starting "Usage: NAME"), nothing on error, 0
#   --version    "NAME VERSION" first, on standard output, 0
#   a bad option "NAME: unknown option 'X'" and then the same usage on standard error, 2
# and, when it has a manual page (PAGE), every option its help lists is documented there.
# No display is needed: the game reads its command line before it opens anything.
function(run)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ${PROGRAM} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(--help)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Usage: ${NAME} " OR NOT err STREQUAL "")
  message(FATAL_ERROR "${NAME} --help: status ${rc}, output:\n${out}\nerror:\n${err}")
endif()
set(usage "${out}")

run(--version)
string(REGEX MATCH "^[^\n]*" first_line "${out}")
if(NOT rc EQUAL 0 OR NOT first_line STREQUAL "${NAME} ${VERSION}" OR NOT err STREQUAL "")
  message(FATAL_ERROR "${NAME} --version: status ${rc}, first line \"${first_line}\" "
                      "(expected \"${NAME} ${VERSION}\"), error:\n${err}")
endif()

foreach(bad --no-such-option -Z)
  run(${bad})
  if(NOT rc EQUAL 2 OR NOT out STREQUAL ""
     OR NOT err STREQUAL "${NAME}: unknown option '${bad}'\n${usage}")
    message(FATAL_ERROR "${NAME} ${bad}: status ${rc} (expected 2), output:\n${out}\n"
                        "error (expected the unknown option and the usage):\n${err}")
  endif()
endforeach()

if(PAGE)
  file(READ ${PAGE} page_text)
  string(REGEX MATCHALL "--[a-z][a-z-]*" options "${usage}")
  list(REMOVE_DUPLICATES options)
  set(missing)
  foreach(option ${options})
    string(REPLACE "-" "\\\\-" roff "${option}")  # roff writes a hyphen as \-
    if(NOT page_text MATCHES "\\.B[I]? ${roff}[ \n]")
      list(APPEND missing ${option})
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "${PAGE} documents no ${missing} (listed by ${NAME} --help)")
  endif()
  message(STATUS "${NAME}: ${PAGE} documents all of ${options}")
endif()
