# The layers, kept by the compiler.
#
# No target publishes src/ as a whole. Each library under src/ publishes only its own
# headers: after add_library, its CMakeLists.txt says
#
#     draughts_library_headers(draughts_search)
#
# which links each header of the current folder (not of its sub-folders: those are
# libraries of their own) into ${CMAKE_BINARY_DIR}/include/<library>/<folder>/ and makes
# that root PUBLIC. `#include "search/engine.h"` then compiles in the library itself and in
# whatever links it (directly, or through a PUBLIC link), and fails everywhere else with
# "No such file or directory". A header that is part of a library's interface but includes
# another library's header needs that library linked PUBLIC; anything else links PRIVATE.
#
#   FOLDER dir   the folder whose headers are published (default: the current one)
#   AS path      how they are included (default: the folder's path under src/, or under the
#                source root for folders outside src/, e.g. "server")
#   PRIVATE h... headers of the folder that are the library's own: not published, and
#                included by its sources by their plain name ("generator_core.h")
#
# draughts_forbid_links(program lib...) stops the configuration when the program links one
# of the libraries, directly or through others (the shipped programs link no test support).
#
# draughts_check_layers(), called once at the end of the top-level CMakeLists.txt, stops the
# configuration when a target still publishes src/ or the source root, when a library under
# src/ has no include root of its own, when a folder of headers under src/ has no library,
# when a library links one that is added after it (the order of the top-level list is the
# order of the layers), or when a library sits in a sub-folder of a library added after it
# (nesting follows the layers: a sub-folder is part of its parent's library or above it).

define_property(TARGET PROPERTY DRAUGHTS_INCLUDE_ROOT
  BRIEF_DOCS "The generated include root of a layered library"
  FULL_DOCS "Set by draughts_library_headers.")

function(draughts_library_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;AS" "PRIVATE")
  if(NOT arg_FOLDER)
    set(arg_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(folder ${arg_FOLDER} ABSOLUTE)
  if(NOT arg_AS)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${folder}" NORMALIZE inside_source)
    cmake_path(IS_PREFIX DRAUGHTS_SOURCE_ROOT "${folder}" NORMALIZE inside_src)
    if(inside_src)
      file(RELATIVE_PATH arg_AS ${DRAUGHTS_SOURCE_ROOT} ${folder})
    elseif(inside_source)
      file(RELATIVE_PATH arg_AS ${CMAKE_SOURCE_DIR} ${folder})
    else()
      message(FATAL_ERROR "draughts_library_headers(${target}): ${folder} is outside the "
                          "source tree; say how its headers are included with AS")
    endif()
  endif()

  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Made afresh at every configure, so a header that moved or went away is gone here too.
  # The links keep their target's time stamp for the dependency scanner.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${arg_AS})
  file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    if(name IN_LIST arg_PRIVATE)
      continue()
    endif()
    file(CREATE_LINK ${header} ${root}/${arg_AS}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")  # headers only
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
  set_target_properties(${target} PROPERTIES DRAUGHTS_INCLUDE_ROOT ${root})

  set_property(GLOBAL APPEND PROPERTY DRAUGHTS_LAYERED_LIBRARIES ${target})
  set_property(GLOBAL APPEND PROPERTY DRAUGHTS_PUBLISHED_FOLDERS ${folder})
endfunction()

# Every build-system target of a directory and of the directories below it.
function(draughts_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    draughts_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(draughts_check_layers)
  draughts_collect_targets(${CMAKE_SOURCE_DIR} targets)
  get_property(layered GLOBAL PROPERTY DRAUGHTS_LAYERED_LIBRARIES)
  set(faults "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(own ${target} INCLUDE_DIRECTORIES)
    get_target_property(published ${target} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir IN LISTS own published)
      string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" dir "${dir}")
      cmake_path(NORMAL_PATH dir)
      string(REGEX REPLACE "/$" "" dir "${dir}")
      if(dir STREQUAL DRAUGHTS_SOURCE_ROOT OR dir STREQUAL CMAKE_SOURCE_DIR)
        list(APPEND faults "${target} puts ${dir} on the include path: use draughts_library_headers")
      endif()
    endforeach()

    get_target_property(source_dir ${target} SOURCE_DIR)
    cmake_path(IS_PREFIX DRAUGHTS_SOURCE_ROOT "${source_dir}" NORMALIZE under_src)
    if(under_src AND type MATCHES "LIBRARY$" AND NOT target IN_LIST layered)
      list(APPEND faults "${target} (${source_dir}) has no include root: call draughts_library_headers(${target})")
    endif()

    list(FIND layered ${target} own_index)
    if(own_index LESS 0)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      list(FIND layered "${link}" link_index)
      if(link_index GREATER own_index)
        list(APPEND faults "${target} links ${link}, which is added after it: move one of them in the top-level list, or cut the link")
      endif()
    endforeach()
  endforeach()
  # Every folder of headers under src/ belongs to a library (headers only: an INTERFACE one).
  get_property(published GLOBAL PROPERTY DRAUGHTS_PUBLISHED_FOLDERS)
  file(GLOB_RECURSE all_headers ${DRAUGHTS_SOURCE_ROOT}/*.h)
  foreach(header ${all_headers})
    get_filename_component(folder ${header} DIRECTORY)
    if(NOT folder IN_LIST published)
      list(APPEND faults "${folder} has headers but no library publishes them: add one there with draughts_library_headers")
    endif()
  endforeach()
  # Nesting follows the layers: a library in a sub-folder of another library's folder is added
  # after it (above it), never before.
  list(LENGTH layered count)
  if(count GREATER 1)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET published ${i} inner)
      list(GET layered ${i} inner_target)
      foreach(j RANGE ${last})
        list(GET published ${j} outer)
        if(j GREATER i AND NOT outer STREQUAL inner)
          cmake_path(IS_PREFIX outer "${inner}" NORMALIZE nested)
          if(nested)
            list(GET layered ${j} outer_target)
            list(APPEND faults "${inner_target} (${inner}) sits inside ${outer_target}'s folder but below it in the layers: move the folder out")
          endif()
        endif()
      endforeach()
    endforeach()
  endif()
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The layers do not hold:\n  ${text}")
  endif()
endfunction()

# The libraries a target links, directly and through the libraries it links.
function(draughts_linked_closure target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link AND NOT link IN_LIST seen AND TARGET ${link})
        list(APPEND seen ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(draughts_forbid_links program)
  if(NOT TARGET ${program})
    return()
  endif()
  draughts_linked_closure(${program} linked)
  foreach(forbidden ${ARGN})
    if(forbidden IN_LIST linked)
      message(FATAL_ERROR "${program} links ${forbidden}, which only tests and tools may link")
    endif()
  endforeach()
endfunction()
