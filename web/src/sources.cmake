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

# The arrows of web/src, checked as src/tune's are: the page's design code
# knows the engine, the console's fields and the dialog's reports; its
# analysis gamma_tune's parts up to the reports; the module (page_api.cpp,
# nec_api.cpp) both, and the antenna files the page loads. A header of
# web/src belongs to the library of its source.
set(GAMMA_WEB_USES_web_design engine console driver text)
set(GAMMA_WEB_USES_web_analysis web_design analysis reports pictures nec model text)
set(GAMMA_WEB_USES_web_module web_design web_analysis analyzer analysis reports files model
  text emscripten)
set(GAMMA_WEB_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/IncludeArrows.cmake)

# gamma_web_include_arrows([module]): the check of gamma_web_design's and
# gamma_web_analysis's files and, given its target, the module's.
function(gamma_web_include_arrows)
  set(headers "")
  foreach(library DESIGN ANALYSIS)
    string(TOLOWER ${library} lower)
    foreach(file IN LISTS GAMMA_WEB_${library}_SOURCES)
      if(file MATCHES "\\.h$")
        get_filename_component(header ${file} NAME)
        list(APPEND headers ${header} web_${lower})
      endif()
    endforeach()
  endforeach()
  set(checked design analysis)
  if(ARGC GREATER 0)
    list(APPEND checked module)
  endif()
  foreach(library IN LISTS checked)
    if(library STREQUAL "module")
      set(files ${GAMMA_WEB_SOURCE_DIR}/page_api.cpp ${GAMMA_WEB_SOURCE_DIR}/nec_api.cpp)
      set(target ${ARGV0})
    else()
      string(TOUPPER ${library} upper)
      set(files ${GAMMA_WEB_${upper}_SOURCES})
      set(target gamma_web_${library})
    endif()
    gamma_include_arrows(TARGET ${target} NAME web_${library}
                         USES ${GAMMA_WEB_USES_web_${library}} FILES ${files}
                         WHERE web/src/sources.cmake LOCAL ${headers})
  endforeach()
endfunction()
