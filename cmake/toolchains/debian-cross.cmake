# Cross builds with Debian's cross compilers (g++-<triple>), run under
# Debian's qemu-user. Included by the toolchain file of each target, which
# sets cross_triple (s390x-linux-gnu, ...) and cross_processor first.
#
# The target's C library and libstdc++ are in /usr/<triple>; qemu is given
# that directory (-L) to find the dynamic loader and libraries there.
# CMAKE_CROSSCOMPILING_EMULATOR runs the target's executables: CTest puts it
# in front of a test command that is a target, and the Python tests get it
# passed on.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_processor})

set(CMAKE_C_COMPILER ${cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(cross_qemu qemu-${cross_processor})
if(NOT cross_qemu)
  message(FATAL_ERROR "qemu-${cross_processor} not found: install Debian's package qemu-user")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_qemu} -L /usr/${cross_triple})
