# Stands in for tests whose prerequisite the build did not find, and fails
# with what to install, so that a test run never passes without them.
#   cmake -DWHAT=... -DPACKAGE=... -P missing_prerequisite.cmake
message(FATAL_ERROR "${WHAT} was not found, so the tests that need it cannot run: "
                    "install Debian's package ${PACKAGE} and configure the build again")
