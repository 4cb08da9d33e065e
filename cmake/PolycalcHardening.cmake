# The hardening of Debian's build flags, for every optimised build (Release, RelWithDebInfo,
# MinSizeRel): the package is made from the release build, and the binary that is built,
# tested and measured is then the one that is shipped.
#
# -fstack-protector-strong: a canary checked on return, in every function with a local array
#   or a local whose address is taken.
# -D_FORTIFY_SOURCE=2: the C library's checked forms of memcpy, strncat and the like where the
#   size of the destination is known. It needs optimisation, hence not in Debug builds; the -U
#   first keeps a compiler that defines it already from warning of a redefinition.
# -z relro -z now: every symbol bound at start-up and the relocated data made read-only.
# -fPIE -pie: a position-independent executable, loaded at an address chosen at random (the
#   default of Debian's compilers, named for those that lack it). Not CMake's
#   POSITION_INDEPENDENT_CODE: that compiles the static library of the units with -fPIC, which
#   keeps the compiler from inlining across their global functions (2 % more instructions on
#   long runs of unary minus).
#
# Debug builds and those of type None (the sanitizer and fuzzing builds) are left as they are:
# their checks are the sanitizers'.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options(
    "$<${optimised}:-fPIE;-fstack-protector-strong;-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options("$<${optimised}:-pie;LINKER:-z,relro,-z,now>")
endif()
