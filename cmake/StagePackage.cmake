# Run by CPack on its staging tree before each package is built, to finish it
# as Debian ships such a tool: the executable stripped of its symbols and of
# the compiler's .comment and .note sections, the licence (as a
# machine-readable copyright file) and the compressed changelog in the
# package's documentation directory, and, in the .deb, gzipped manual pages.
# gzip -n leaves the name and time out of the header, so that the packages
# are the same bytes on every build of the same source.

set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "packaging step failed: ${command}")
  endif()
endfunction()

file(GLOB executables "${stage}/bin/*")
foreach(executable IN LISTS executables)
  run("${CPACK_SINE_TABLE_DUMP_STRIP}" --remove-section=.comment --remove-section=.note "${executable}")
endforeach()

set(docs "${stage}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${docs}")
file(COPY_FILE "${CPACK_SINE_TABLE_DUMP_COPYRIGHT}" "${docs}/copyright")
file(COPY_FILE "${CPACK_SINE_TABLE_DUMP_CHANGELOG}" "${docs}/changelog")
run(gzip -9 -n -f "${docs}/changelog")
# Modes of their own, whatever the umask of the build.
file(CHMOD "${stage}/share/doc" "${docs}"
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${docs}/copyright" "${docs}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE pages "${stage}/share/man/man*/*.[1-9]")
  foreach(page IN LISTS pages)
    run(gzip -9 -n -f "${page}")
  endforeach()
endif()
