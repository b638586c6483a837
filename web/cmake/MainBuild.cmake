# The page in the program's own build: when emscripten is installed, the
# page's configuration is built as a sub-build in <build>/web/page with
# every build, and the digit comparison, size and browser tests join the
# suite. Without it, one status line says what to install.

option(GAMMA_MATCH_BUILD_WEB "Build the web page when emscripten is installed" ON)
if(NOT GAMMA_MATCH_BUILD_WEB)
  return()
endif()

find_program(GAMMA_WEB_EMCMAKE emcmake)
find_program(GAMMA_WEB_NODE NAMES node nodejs)
find_path(GAMMA_WEB_NODE_MODULES acorn PATHS /usr/share/nodejs /usr/lib/nodejs NO_DEFAULT_PATH)
if(NOT GAMMA_WEB_EMCMAKE OR NOT GAMMA_WEB_NODE OR NOT GAMMA_WEB_NODE_MODULES)
  message(STATUS "Web page: not built; it needs the Debian packages emscripten and node-acorn "
                 "(its browser test also chromium, chromium-driver and python3-selenium)")
  return()
endif()

# The browser test drives Chromium through Debian's own Python, which has
# selenium; another python3 may come first on the PATH.
set(GAMMA_WEB_PYTHON /usr/bin/python3)
find_program(GAMMA_WEB_CHROMIUM NAMES chromium chromium-browser)
find_program(GAMMA_WEB_CHROMEDRIVER chromedriver)
set(GAMMA_WEB_SELENIUM FALSE)
if(EXISTS ${GAMMA_WEB_PYTHON})
  execute_process(COMMAND ${GAMMA_WEB_PYTHON} -c "import selenium"
    RESULT_VARIABLE selenium_missing OUTPUT_QUIET ERROR_QUIET)
  if(selenium_missing EQUAL 0)
    set(GAMMA_WEB_SELENIUM TRUE)
  endif()
endif()
if(GAMMA_WEB_CHROMIUM AND GAMMA_WEB_CHROMEDRIVER AND GAMMA_WEB_SELENIUM)
  set(GAMMA_WEB_BROWSER TRUE)
else()
  set(GAMMA_WEB_BROWSER FALSE)
  message(STATUS "Web page: browser test skipped; it needs the Debian packages chromium, "
                 "chromium-driver and python3-selenium")
endif()

set(GAMMA_WEB_BUILD ${CMAKE_CURRENT_BINARY_DIR}/page)
set(GAMMA_WEB_SITE ${GAMMA_WEB_BUILD}/site)

# Debian's nec2c source for the page's NEC-2 module, in the build folder.
include(${CMAKE_CURRENT_LIST_DIR}/../nec2c/FetchSource.cmake)
gamma_web_fetch_nec2c(${CMAKE_CURRENT_BINARY_DIR}/nec2c-source GAMMA_WEB_NEC2C_SOURCE)
if(GAMMA_WEB_NEC2C_SOURCE)
  set(GAMMA_WEB_NEC2C ON)
else()
  set(GAMMA_WEB_NEC2C OFF)
endif()

include(ExternalProject)
ExternalProject_Add(gamma_web_page
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..
  BINARY_DIR ${GAMMA_WEB_BUILD}
  CONFIGURE_COMMAND ${GAMMA_WEB_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX}
    -DGAMMA_WEB_NEC2C=${GAMMA_WEB_NEC2C}
    -DGAMMA_WEB_NEC2C_SOURCE=${GAMMA_WEB_NEC2C_SOURCE}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 4
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  # The sub-build's own output is kept in log files unless it fails.
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_OUTPUT_ON_FAILURE ON)

# The page's folder under the data folder, with the programs and in their
# Debian package, gamma-match. With the NEC-2 module comes nec2c's own
# status, public domain, in the package's copyright file.
install(DIRECTORY ${GAMMA_WEB_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gamma-match/web
  COMPONENT program)
if(GAMMA_WEB_NEC2C)
  file(STRINGS ${GAMMA_WEB_NEC2C_SOURCE}/.gamma-match-source nec2c_source
       LIMIT_COUNT 1)
  gamma_match_copyright_file("${PROJECT_BINARY_DIR}/copyright" "${nec2c_source}")
endif()

# The native side of the comparison: the page's design code over the
# native engine, console and report.
include(${CMAKE_CURRENT_LIST_DIR}/../src/sources.cmake)
add_library(gamma_web_design STATIC ${GAMMA_WEB_DESIGN_SOURCES})
target_include_directories(gamma_web_design PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src
                                                   ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(gamma_web_design PUBLIC gamma_driver gamma_tune_text)
add_library(gamma_web_analysis STATIC ${GAMMA_WEB_ANALYSIS_SOURCES})
target_link_libraries(gamma_web_analysis PUBLIC gamma_web_design gamma_tune_reports
  gamma_tune_pictures)
gamma_web_include_arrows()

if(GAMMA_MATCH_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/web ${PROJECT_BINARY_DIR}/tests/web)
endif()
if(GAMMA_MATCH_BUILD_BENCHMARKS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/bench/web ${PROJECT_BINARY_DIR}/bench/web)
endif()
