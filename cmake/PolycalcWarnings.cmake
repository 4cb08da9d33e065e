# Compiler warnings for every target of the project (the program, its units and the tests).
#
# -Wall -Wextra -Wpedantic: the usual set, and no compiler extensions (the code is ISO C++20).
# -Wshadow: a local that hides another name is a trap in grammar actions and scanner code.
# -Wconversion -Wsign-conversion: coefficients are single precision on purpose, so every
#   narrowing (double to float, size_t to int) must be written out; clang's -Wconversion
#   already includes -Wsign-conversion, and naming it keeps g++ and clang++ in step.
# -Wold-style-cast -Wcast-qual: casts are visible and never drop const.
# -Wformat=2 -Wimplicit-fallthrough -Wnon-virtual-dtor -Woverloaded-virtual: cheap, and
#   silent on code that follows the project's conventions.
#
# POLYCALC_WERROR turns every warning into an error; CI (.ci/lint.sh) sets it for both
# compilers. It is off by default so that a newer compiler's new warning never breaks a
# user's build.
option(POLYCALC_WERROR "Treat compiler warnings as errors" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(
    -Wall -Wextra -Wpedantic
    -Wshadow
    -Wconversion -Wsign-conversion
    -Wold-style-cast -Wcast-qual
    -Wformat=2 -Wimplicit-fallthrough
    -Wnon-virtual-dtor -Woverloaded-virtual)
  if(POLYCALC_WERROR)
    add_compile_options(-Werror)
  endif()
elseif(MSVC)
  add_compile_options(/W4 /permissive-)
  if(POLYCALC_WERROR)
    add_compile_options(/WX)
  endif()
endif()
