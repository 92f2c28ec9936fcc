# The hardening Debian builds its packages with (hardening=+all), on by
# default: the tool reads a file that someone else made. Stack protection and
# stack clash probes, control-flow protection where the target has it, a
# position-independent executable and relocations made read-only after being
# bound at start. libc's checked forms of its calls (_FORTIFY_SOURCE) need
# optimisation, so a debug build goes without them.

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(hardening_compile_options -fstack-protector-strong -Wformat -Werror=format-security)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "have${flag}" have_flag)
  check_cxx_compiler_flag(${flag} ${have_flag})
  if(${have_flag})
    list(APPEND hardening_compile_options ${flag})
  endif()
endforeach()

target_compile_options(project_options INTERFACE
  ${hardening_compile_options}
  $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
target_link_options(project_options INTERFACE -Wl,-z,relro -Wl,-z,now)
