# Installation (GNU directory layout) and the Debian package.
#
#   cmake --install build --prefix DIR   ->  DIR/bin/polycalc, DIR/share/man/man1/polycalc.1.gz
#   cd build && cpack -G DEB             ->  polycalc_<version>_<arch>.deb, installing to /usr
include(GNUInstallDirs)

install(TARGETS polycalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page is installed compressed, as Debian ships manual pages: gzip -9n, the best
# compression and no name or time in the header, so that the same page gives the same bytes.
find_program(POLYCALC_GZIP gzip REQUIRED)
set(man_page ${PROJECT_BINARY_DIR}/polycalc.1)
add_custom_command(
  OUTPUT ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/polycalc.1 ${man_page}
  COMMAND ${POLYCALC_GZIP} -9nf ${man_page}
  DEPENDS ${PROJECT_SOURCE_DIR}/man/polycalc.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(polycalc_man_page ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME polycalc)
set(CPACK_PACKAGE_VENDOR "polycalc developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calculator for polynomials in one variable")
set(CPACK_PACKAGE_DESCRIPTION
    "polycalc reads statements about polynomials in x with single-precision
coefficients from standard input, one per line (literals such as <1, 2, 3>,
variables, + and -, == and !=), and answers each on standard output.")
set(CPACK_PACKAGE_CONTACT "polycalc developers <polycalc@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Fills Depends (libc6, libstdc++6, libgcc-s1) from the binary with dpkg-shlibdeps,
# when dpkg-dev is there; without it the package is still built, with no Depends line.
find_program(POLYCALC_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(POLYCALC_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")
include(CPack)
