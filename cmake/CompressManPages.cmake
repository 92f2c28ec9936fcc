# Run by CPack on its staging tree before each package is built: gzips the
# manual pages of the Debian package, as Debian's own packages ship them.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9]")
  foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -9 -n -f "${page}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "could not compress ${page}")
    endif()
  endforeach()
endif()
