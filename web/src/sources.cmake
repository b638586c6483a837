# The page's design code, shared by the WebAssembly module and the native
# tools that it is compared and timed against.
set(GAMMA_WEB_DESIGN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/answers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/answers.h
  ${CMAKE_CURRENT_LIST_DIR}/design_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/design_run.h
  ${CMAKE_CURRENT_LIST_DIR}/design_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/design_json.h
  ${CMAKE_CURRENT_LIST_DIR}/digits_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/digits_record.h
)
# gamma_tune's analysis of a design as the page shows it, over the analysis
# library.
set(GAMMA_WEB_ANALYSIS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/analysis_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis_json.h
  ${CMAKE_CURRENT_LIST_DIR}/analysis_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis_settings.h
  ${CMAKE_CURRENT_LIST_DIR}/nec_analysis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nec_analysis.h
)
