# Stands in for tests whose prerequisite the build did not find, and fails
# with what to install, so that a test run never passes without them.
#   cmake -DWHAT=... -DPACKAGE=... -P missing_prerequisite.cmake
# The advice is printed on a line of its own, unwrapped, for the reader and
# for scripts; the error that follows makes the test fail.
message("${WHAT} was not found, so the tests that need it cannot run: "
        "install Debian's package ${PACKAGE} (scripts/prerequisites --test installs all that the tests need) "
        "and configure the build again")
message(FATAL_ERROR "missing test prerequisite: ${PACKAGE}")
