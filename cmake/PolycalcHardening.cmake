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
# -fstack-clash-protection: a frame larger than a page is touched a page at a time as it is
#   made, so that a deep stack cannot step over the guard page into other memory.
# -fcf-protection: an end-branch marker at every target of an indirect jump or call, and the
#   object files marked for shadow stacks (x86 only). The executable itself carries the mark
#   only if every object linked into it does: Debian 12's C start-up files (Scrt1.o, crti.o)
#   do not, so the program keeps the markers while the binary is not marked as a whole.
# Both are taken where the compiler accepts them, as g++ 12 and clang 14 do on x86-64; they go
# to the link too, where link-time optimisation generates the code.
#
# Debug builds and those of type None (the sanitizer and fuzzing builds) are left as they are:
# their checks are the sanitizers'.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckCXXCompilerFlag)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  set(polycalc_code_hardening)
  check_cxx_compiler_flag(-fstack-clash-protection polycalc_has_stack_clash_protection)
  if(polycalc_has_stack_clash_protection)
    list(APPEND polycalc_code_hardening -fstack-clash-protection)
  endif()
  check_cxx_compiler_flag(-fcf-protection polycalc_has_cf_protection)
  if(polycalc_has_cf_protection)
    list(APPEND polycalc_code_hardening -fcf-protection)
  endif()
  list(JOIN polycalc_code_hardening ";" polycalc_code_hardening)
  add_compile_options(
    "$<${optimised}:-fPIE;-fstack-protector-strong;-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    "$<${optimised}:${polycalc_code_hardening}>")
  add_link_options("$<${optimised}:-pie;LINKER:-z,relro,-z,now>"
                   "$<${optimised}:${polycalc_code_hardening}>")
endif()
