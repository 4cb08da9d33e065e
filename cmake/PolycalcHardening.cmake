# The hardening of Debian's build flags, for every optimised build (Release, RelWithDebInfo,
# MinSizeRel): the package is made from the release build, and the binary that is built,
# tested and measured is then the one that is shipped.
#
# -fstack-protector-strong: a canary checked on return, in every function with a local array
#   or a local whose address is taken.
# -D_FORTIFY_SOURCE=2: the C library's checked forms of memcpy, strncat and the like where the
#   size of the destination is known. It needs optimisation, so Debug builds go without; the
#   -U first keeps a compiler that defines it already from warning of a redefinition.
# -z relro -z now: every symbol bound at start-up and the relocated data made read-only.
# Position-independent executable: loaded at an address chosen at random. On for every build,
#   as Debian's compilers do by default.
#
# Debug builds and those of type None (the sanitizer and fuzzing builds) get only the last:
# their checks are the sanitizers'.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options(
    "$<${optimised}:-fstack-protector-strong;-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options("$<${optimised}:LINKER:-z,relro,-z,now>")
endif()
