# Run by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE).

if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  message(FATAL_ERROR "polycalc: the package has no maintainer; configure the build with "
                      "-DPOLYCALC_MAINTAINER=\"Your Name <your@address>\", the packager's own")
endif()

# The same tree gives the same package bytes only if every file has the same date: the last
# commit's, unless the packager gives one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C ${CPACK_POLYCALC_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE last_commit
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE status)
  if(status EQUAL 0 AND last_commit MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${last_commit})
  else()
    message(WARNING "polycalc: no git history and no SOURCE_DATE_EPOCH, so the package's files "
                    "are dated now and two packages of the same tree differ")
  endif()
endif()
