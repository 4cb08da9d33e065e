# Link-time optimisation of the release build, where the compiler and the linker support it:
# the parser's actions, the arithmetic, the scanner and the output buffer are separate units
# that call each other per token and per coefficient, and only the linker sees them together.
# The other build types (the debug and sanitizer presets, the fuzz build) are left as they are.
include(CheckIPOSupported)
check_ipo_supported(RESULT polycalc_ipo_supported OUTPUT polycalc_ipo_output LANGUAGES CXX)
if(polycalc_ipo_supported)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
else()
  message(STATUS "polycalc: no link-time optimisation: ${polycalc_ipo_output}")
endif()
