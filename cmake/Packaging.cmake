# Debian packages, built in the build directory by `cpack -G DEB`:
#   gamma-match      both programs, their manual pages and a sample antenna file
#   gamma-match-dev  the engine library, its header and its CMake package
# Both install under /usr, each with its copyright file and changelog.

set(GAMMA_MATCH_MAINTAINER "gamma_match authors <gamma-match@example.org>"
  CACHE STRING "Maintainer of the Debian packages, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME "gamma-match")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${GAMMA_MATCH_MAINTAINER}")
# The summary line of both packages; each component adds its own paragraph.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# The programs name their own frames in a traceback from the dynamic symbol
# table, which stripping keeps.
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL program development)
set(CPACK_COMPONENT_PROGRAM_DISPLAY_NAME "gamma_match program")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
  "An interactive console program that designs the gamma match of an antenna:
from the frequency, the feed point impedance of the driven element, the feed
line impedance and the diameters and spacing of the element and the gamma rod
it finds the rod length, the series capacitor, the shunt reactance and
inductance, the step-up ratio and the stepped-up impedance, or reports the
largest feed line impedance that can be matched. With it comes gamma_tune,
which checks a match as built and sweeps its SWR across a band, with the
antenna impedance from a Touchstone or CSV file.")
set(CPACK_COMPONENT_DEVELOPMENT_DISPLAY_NAME "gamma_match engine library")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "The computation of the gamma match calculator as a static C++ library, with
its header <gamma_match/engine/gamma_engine.h> and a CMake package:
find_package(gamma_match CONFIG) provides the target gamma_match::engine.")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "gamma-match")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "gamma-match-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)

# The program's run-time dependencies come from the libraries it links, when
# the Debian tool that reads them is there.
find_program(GAMMA_MATCH_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GAMMA_MATCH_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# Debian keeps manual pages compressed; the installed tree keeps them plain.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/CompressManualPages.cmake"
                            "${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake")

include(CPack)
