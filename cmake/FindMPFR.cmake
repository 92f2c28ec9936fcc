# Finds the GNU MPFR library, as Debian's libmpfr-dev installs it, and GMP,
# on which it is built (libgmp-dev, which libmpfr-dev depends on).
#   find_package(MPFR [version])
# gives MPFR_FOUND, MPFR_VERSION and the imported target MPFR::MPFR, which
# brings GMP's library too: a program that sets GMP's memory functions calls
# it directly.
# -DCMAKE_DISABLE_FIND_PACKAGE_MPFR=ON hides it, as for any package.

find_path(MPFR_INCLUDE_DIR mpfr.h)
find_library(MPFR_LIBRARY mpfr)
find_path(GMP_INCLUDE_DIR gmp.h)
find_library(GMP_LIBRARY gmp)

if(MPFR_INCLUDE_DIR AND EXISTS "${MPFR_INCLUDE_DIR}/mpfr.h")
  file(STRINGS "${MPFR_INCLUDE_DIR}/mpfr.h" version_line REGEX "^#define MPFR_VERSION_STRING \"[^\"]*\"")
  string(REGEX REPLACE "^.*\"([^\"]*)\".*$" "\\1" MPFR_VERSION "${version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MPFR
  REQUIRED_VARS MPFR_LIBRARY MPFR_INCLUDE_DIR GMP_LIBRARY GMP_INCLUDE_DIR
  VERSION_VAR MPFR_VERSION)

if(MPFR_FOUND AND NOT TARGET MPFR::MPFR)
  add_library(MPFR::MPFR UNKNOWN IMPORTED)
  set_target_properties(MPFR::MPFR PROPERTIES
    IMPORTED_LOCATION "${MPFR_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${MPFR_INCLUDE_DIR};${GMP_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${GMP_LIBRARY}")
endif()
mark_as_advanced(MPFR_INCLUDE_DIR MPFR_LIBRARY GMP_INCLUDE_DIR GMP_LIBRARY)
