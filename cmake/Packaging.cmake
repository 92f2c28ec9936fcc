# CPack: a Debian package and a .tar.gz of what `cmake --install` installs,
# with the licence and changelog added (StagePackage.cmake). With
# SOURCE_DATE_EPOCH set, as Debian's builders set it, both are the same bytes
# on every build of the same commit:
#   cd build/release && SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) cpack -G "DEB;TGZ"

set(CPACK_PACKAGE_NAME "sine-table-dump")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed c93848fe maintainers <maintainers@users.noreply.c-seed-c93848fe.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print and check a binary sine table for the angles of its sweep")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "sine_table_dump reads the table sintab.bin, a bare file of little-endian\n"
  "single-precision sine values, and prints each entry beside the angle of a\n"
  "0.001-degree single-precision sweep it belongs to, one line per angle, so\n"
  "that tables can be checked, diffed and searched.\n"
  "sine_table_check measures every entry of such a table against the\n"
  "correctly rounded sine of its angle, in ulps, reports how accurate the\n"
  "table is, and names the slip that explains a bad one. make_sintab writes\n"
  "sample tables.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux-${CMAKE_SYSTEM_PROCESSOR}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The licence as Debian's machine-readable copyright file: its notice lines
# become the Copyright field and the permission text the License paragraph,
# indented by one space with " ." for each empty line.
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" license_lines)
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(copyright_holders "${CMAKE_MATCH_1}")
  elseif(DEFINED copyright_holders)
    if(line STREQUAL "")
      string(APPEND license_text "\n .")
    else()
      string(APPEND license_text "\n ${line}")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^\n \\." "" license_text "${license_text}")
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/package/copyright" @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${copyright_holders}
License: Expat${license_text}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")

set(CPACK_SINE_TABLE_DUMP_COPYRIGHT "${PROJECT_BINARY_DIR}/package/copyright")
set(CPACK_SINE_TABLE_DUMP_CHANGELOG "${PROJECT_SOURCE_DIR}/changelog")
set(CPACK_SINE_TABLE_DUMP_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/StagePackage.cmake")

include(CPack)
