# CPack: a Debian package and a .tar.gz of what `cmake --install` installs.
#   cd build/release && cpack -G "DEB;TGZ"

set(CPACK_PACKAGE_NAME "sine-table-dump")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed c93848fe maintainers <maintainers@users.noreply.c-seed-c93848fe.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print a binary sine table beside the angles of its sweep")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "sine_table_dump reads the table sintab.bin, a bare file of little-endian\n"
  "single-precision sine values, and prints each entry beside the angle of a\n"
  "0.001-degree single-precision sweep it belongs to, one line per angle, so\n"
  "that tables can be checked, diffed and searched.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux-${CMAKE_SYSTEM_PROCESSOR}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Debian keeps manual pages gzipped; the staged tree is compressed just
# before the .deb is built.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManPages.cmake)

include(CPack)
