# Installation: the programs with their manual pages, a sample antenna file
# and the licence, and the engine as a static library with a CMake package,
# so that another project can do
#
#   find_package(gamma_match CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE gamma_match::engine)
#
# and include <gamma_match/engine/gamma_engine.h>. The console and the
# driver are parts of the program only and are not installed.
#
# This file is read before the source directories so that the install
# directories are known when the targets declare their include paths; the
# rules that name targets run once the whole top-level directory has been
# read and every target exists.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Where the package configuration of the engine goes, relative to the prefix.
set(GAMMA_MATCH_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/gamma_match")
# The documentation folders are named after the Debian packages, whose
# copyright files must lie there, and so are the same in both kinds of install.
set(GAMMA_MATCH_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/gamma-match")
set(GAMMA_MATCH_INSTALL_DEV_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/gamma-match-dev")

# The copyright file in Debian's machine-readable form, made from LICENSE so
# that the terms are written in one place. With a second argument, the
# source package and version of nec2c ("nec2c 1.3-4"), it also gives the
# status of the page's NEC-2 module, nec2c compiled from that source.
function(gamma_match_copyright_file output)
  file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${license}")
  set(holder "${CMAKE_MATCH_1}")
  string(FIND "${license}" "Permission" terms_start)
  string(SUBSTRING "${license}" ${terms_start} -1 terms)
  string(STRIP "${terms}" terms)
  # A field's continuation lines start with a blank; an empty line is a lone dot.
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  set(nec2c "")
  if(ARGC GREATER 1)
    set(nec2c "
Files: usr/share/gamma-match/web/gamma_nec.js
Copyright: none: nec2c is in the public domain
License: public-domain
 nec2c, a translation to C of the NEC-2 code, is in the public domain, as
 that code is.
Comment: The page's NEC-2 module holds nec2c compiled to WebAssembly from
 Debian's source package ${ARGV1}, with the page's patches.
")
  endif()
  file(CONFIGURE OUTPUT "${output}" @ONLY CONTENT "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
${nec2c}")
endfunction()
gamma_match_copyright_file("${PROJECT_BINARY_DIR}/copyright")

function(gamma_match_install_rules)
  install(TARGETS gamma_match
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
  install(FILES "${PROJECT_SOURCE_DIR}/docs/gamma_match.1"
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)
  # gamma_tune is there when its libraries were found.
  if(TARGET gamma_tune)
    install(TARGETS gamma_tune
      RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
    install(FILES "${PROJECT_SOURCE_DIR}/docs/gamma_tune.1"
      DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)
    # The JSON Schema of --json, for the programs that read the report.
    install(FILES "${PROJECT_SOURCE_DIR}/docs/gamma_tune.schema.json"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/gamma-match" COMPONENT program)
    # The sample antenna files of the manual page's examples.
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/examples/"
      DESTINATION "${GAMMA_MATCH_INSTALL_DOCDIR}/examples" COMPONENT program)
  endif()
  install(FILES "${PROJECT_BINARY_DIR}/copyright"
    DESTINATION "${GAMMA_MATCH_INSTALL_DOCDIR}" COMPONENT program)
  install(FILES "${PROJECT_BINARY_DIR}/copyright"
    DESTINATION "${GAMMA_MATCH_INSTALL_DEV_DOCDIR}" COMPONENT development)

  # Consumers know the engine as gamma_match::engine, installed or in a
  # superproject that adds this tree as a subdirectory.
  set_target_properties(gamma_engine PROPERTIES EXPORT_NAME engine)
  add_library(gamma_match::engine ALIAS gamma_engine)

  install(TARGETS gamma_engine EXPORT gamma_match_targets
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)
  # The header keeps its path under the engine's include root, so the
  # generic name engine/ never lands directly in the include directory.
  install(FILES "${PROJECT_SOURCE_DIR}/src/engine/include/gamma_match/engine/gamma_engine.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/gamma_match/engine" COMPONENT development)

  install(EXPORT gamma_match_targets
    NAMESPACE gamma_match::
    FILE gamma_matchTargets.cmake
    DESTINATION "${GAMMA_MATCH_INSTALL_CMAKEDIR}" COMPONENT development)

  configure_package_config_file(
    "${PROJECT_SOURCE_DIR}/cmake/gamma_matchConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/gamma_matchConfig.cmake"
    INSTALL_DESTINATION "${GAMMA_MATCH_INSTALL_CMAKEDIR}")
  # The engine's interface is one header of plain records and functions; a
  # new major version is the only kind of release that may change it.
  write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/gamma_matchConfigVersion.cmake"
    VERSION "${PROJECT_VERSION}"
    COMPATIBILITY SameMajorVersion)
  install(FILES
    "${PROJECT_BINARY_DIR}/gamma_matchConfig.cmake"
    "${PROJECT_BINARY_DIR}/gamma_matchConfigVersion.cmake"
    DESTINATION "${GAMMA_MATCH_INSTALL_CMAKEDIR}" COMPONENT development)
endfunction()

cmake_language(DEFER CALL gamma_match_install_rules)
