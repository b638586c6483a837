# The arrows between the libraries of the tree, checked in the includes of
# each library's files: a file may include only its own library's headers
# and those of the libraries its library declares it uses, and a library
# declares only libraries it does use.
#
# A CMakeLists includes this file and calls gamma_include_arrows() for each
# library: the check runs at once, and again as a build step before the
# library is compiled whenever one of its files has changed. The build step
# runs this file as a script (cmake -P) on the arguments written for it.
#
# An include names a library by its path: gamma_match/tune/<part>/ (the
# part of gamma_tune), gamma_match/<library>/ (engine, console), a folder
# of src/ (engine/, console/, driver/, tune/<part>/), CLI/ (CLI11),
# nlohmann/ (nlohmann_json) or emscripten/; a quoted name without a folder
# is a file beside the includer, of the library LOCAL_<name> says or else
# the includer's own. Anything else is a system header. Refused outright: a
# path with a .. folder, an absolute path, a backslash, and an include the
# check cannot read (a macro, or the name on the next line).

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
endif()

# gamma_include_library(out path quoted): the library an include's path
# names, empty for a system header.
function(gamma_include_library out path quoted)
  set(library "")
  if(path MATCHES "(^|/)gamma_match/tune/([A-Za-z0-9_]+)/")
    set(library ${CMAKE_MATCH_2})
  elseif(path MATCHES "(^|/)gamma_match/([A-Za-z0-9_]+)/")
    set(library ${CMAKE_MATCH_2})
  elseif(path MATCHES "^tune/([A-Za-z0-9_]+)/")
    set(library ${CMAKE_MATCH_1})
  elseif(path MATCHES "^(engine|console|driver)/")
    set(library ${CMAKE_MATCH_1})
  elseif(path MATCHES "^CLI/")
    set(library CLI11)
  elseif(path MATCHES "^nlohmann/")
    set(library nlohmann_json)
  elseif(path MATCHES "^emscripten/")
    set(library emscripten)
  elseif(quoted AND NOT path MATCHES "/")
    set(library "@local")
  endif()
  set(${out} "${library}" PARENT_SCOPE)
endfunction()

# gamma_check_include_arrows(): checks GAMMA_ARROWS_FILES of the library
# GAMMA_ARROWS_NAME (as messages name it), which uses the libraries
# GAMMA_ARROWS_USES; GAMMA_ARROWS_LOCAL_<name> gives the library of a file
# beside the includer, GAMMA_ARROWS_WHERE where the arrows are declared.
# Messages name the files from the top of the tree. Stops with the first
# refusal.
function(gamma_check_include_arrows)
  get_filename_component(top ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. ABSOLUTE)
  set(name ${GAMMA_ARROWS_NAME})
  set(allowed ${name} ${GAMMA_ARROWS_USES})
  set(used "")
  foreach(file IN LISTS GAMMA_ARROWS_FILES)
    file(RELATIVE_PATH shown ${top} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include([ \t]*)(.*)$")
        continue()
      endif()
      set(rest "${CMAKE_MATCH_2}")
      if(CMAKE_MATCH_1 STREQUAL "" AND NOT rest MATCHES "^[<\"]")
        continue()  # another directive, such as include_next
      endif()
      if(rest MATCHES "^<([^>]*)>")
        set(path "${CMAKE_MATCH_1}")
        set(quoted FALSE)
      elseif(rest MATCHES "^\"([^\"]*)\"")
        set(path "${CMAKE_MATCH_1}")
        set(quoted TRUE)
      else()
        message(FATAL_ERROR "${shown}: an include the arrows' check cannot read (${line}): "
                            "write the header's name on the line, in quotes or angle brackets")
      endif()
      if(path MATCHES "(^|/)\\.\\.(/|$)" OR path MATCHES "^/" OR path MATCHES "\\\\")
        message(FATAL_ERROR "${shown}: includes are written from an include root, without .., "
                            "an absolute path or a backslash (${line})")
      endif()
      gamma_include_library(library "${path}" ${quoted})
      if(library STREQUAL "")
        continue()
      endif()
      if(library STREQUAL "@local")
        get_filename_component(beside "${path}" NAME)
        if(DEFINED GAMMA_ARROWS_LOCAL_${beside})
          set(library ${GAMMA_ARROWS_LOCAL_${beside}})
        else()
          set(library ${name})
        endif()
      endif()
      if(NOT library IN_LIST allowed)
        message(FATAL_ERROR "${shown}: ${name} may not use ${library} (${line}); the arrows are "
                            "in ${GAMMA_ARROWS_WHERE}")
      endif()
      list(APPEND used ${library})
    endforeach()
  endforeach()
  foreach(library IN LISTS GAMMA_ARROWS_USES)
    if(NOT library IN_LIST used)
      message(FATAL_ERROR "${name} declares that it uses ${library}, but none of its files "
                          "includes it: take ${library} out of its arrows in ${GAMMA_ARROWS_WHERE}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND GAMMA_ARROWS_ARGUMENTS)
  include(${GAMMA_ARROWS_ARGUMENTS})
  gamma_check_include_arrows()
  file(TOUCH ${GAMMA_ARROWS_STAMP})
  return()
endif()

set(GAMMA_INCLUDE_ARROWS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# gamma_include_arrows(TARGET target NAME name USES libraries... FILES
# files... WHERE text [LOCAL header library ...]): the check of
# the target's files now and as a build step before the target.
function(gamma_include_arrows)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;NAME;WHERE" "USES;FILES;LOCAL")
  set(GAMMA_ARROWS_NAME ${arg_NAME})
  set(GAMMA_ARROWS_USES ${arg_USES})
  set(GAMMA_ARROWS_FILES ${arg_FILES})
  set(GAMMA_ARROWS_WHERE ${arg_WHERE})
  string(CONCAT arguments "set(GAMMA_ARROWS_NAME \"${arg_NAME}\")\n"
                       "set(GAMMA_ARROWS_USES \"${arg_USES}\")\n"
                       "set(GAMMA_ARROWS_FILES \"${arg_FILES}\")\n"
                       "set(GAMMA_ARROWS_WHERE \"${arg_WHERE}\")\n")
  set(local ${arg_LOCAL})
  while(local)
    list(POP_FRONT local header library)
    set(GAMMA_ARROWS_LOCAL_${header} ${library})
    string(APPEND arguments "set(GAMMA_ARROWS_LOCAL_${header} ${library})\n")
  endwhile()
  gamma_check_include_arrows()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}.arrows)
  string(APPEND arguments "set(GAMMA_ARROWS_STAMP \"${stamp}\")\n")
  set(written ${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}.arrows.cmake)
  file(WRITE ${written} "${arguments}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DGAMMA_ARROWS_ARGUMENTS=${written} -P ${GAMMA_INCLUDE_ARROWS_SCRIPT}
    DEPENDS ${arg_FILES} ${written} ${GAMMA_INCLUDE_ARROWS_SCRIPT}
    COMMENT "Checking the includes of ${arg_NAME} against its arrows"
    VERBATIM)
  add_custom_target(${arg_TARGET}_arrows DEPENDS ${stamp})
  add_dependencies(${arg_TARGET} ${arg_TARGET}_arrows)
endfunction()
