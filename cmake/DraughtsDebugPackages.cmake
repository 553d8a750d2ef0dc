# Run by cpack after it has built the packages (CPACK_POST_BUILD_SCRIPTS), for a build with
# debug symbols: cpack's -dbgsym packages list their files in md5sums by the absolute paths of
# its staging folder, and have no documentation folder. Each is rebuilt with md5sums by the
# paths inside the package and /usr/share/doc/NAME-dbgsym linked to its program's package
# (which it depends on), as Debian's own debug packages do.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(ddeb ${CPACK_PACKAGE_FILES})
  if(NOT ddeb MATCHES "\\.ddeb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-fix)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} -R ${ddeb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(STRINGS ${tree}/DEBIAN/control package REGEX "^Package: ")
  string(REGEX REPLACE "^Package: " "" package "${package}")
  string(REGEX REPLACE "-dbgsym$" "" program_package "${package}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(file ${files})
    file(MD5 ${tree}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CREATE_LINK ${program_package} ${tree}/usr/share/doc/${package} SYMBOLIC)
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zgzip -b ${tree} ${ddeb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
  message(STATUS "${ddeb}: md5sums by package paths, documentation from ${program_package}")
endforeach()
