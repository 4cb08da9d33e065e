# Installation (GNU directory layout) and the Debian package.
#
#   cmake --install build --prefix DIR   ->  DIR/bin/polycalc, DIR/share/man/man1/polycalc.1.gz
#                                            (and DIR/share/doc/polycalc/changelog.gz, below)
#   cd build && cpack -G DEB             ->  polycalc_<version>_<arch>.deb, installing to /usr
#
# The package needs its maintainer, the packager: -DPOLYCALC_MAINTAINER="Name <address>".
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

# The changelog, as Debian keeps a native package's: the repository's, signed by the packager
# and compressed as the manual page is. Without a packager there is no package to sign for.
set(POLYCALC_MAINTAINER "" CACHE STRING
    "The Debian package's maintainer, as Name <address>: the packager's own")
if(POLYCALC_MAINTAINER)
  if(NOT POLYCALC_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "polycalc: POLYCALC_MAINTAINER is \"${POLYCALC_MAINTAINER}\"; "
                        "the package needs Name <address>")
  endif()
  set(changelog ${PROJECT_BINARY_DIR}/changelog)
  configure_file(${PROJECT_SOURCE_DIR}/changelog ${changelog} @ONLY)
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND ${POLYCALC_GZIP} -9nkf ${changelog}
    DEPENDS ${changelog}
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(polycalc_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME polycalc)
set(CPACK_PACKAGE_VENDOR "polycalc developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calculator for polynomials in one variable")
set(CPACK_PACKAGE_DESCRIPTION
    "polycalc reads statements about polynomials in x with single-precision
coefficients from standard input, one per line (literals such as <1, 2, 3>,
variables, + and -, == and !=), and answers each on standard output.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${POLYCALC_MAINTAINER}")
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

# Read by cpack when it makes the package: it refuses without a maintainer, and dates the
# package's files by the last commit unless SOURCE_DATE_EPOCH is given.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PolycalcCPackOptions.cmake)
set(CPACK_POLYCALC_SOURCE_DIR ${PROJECT_SOURCE_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")
include(CPack)
