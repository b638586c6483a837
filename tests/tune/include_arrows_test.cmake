# The arrows' check run as the build runs it (cmake -P on the arguments
# written for a library), on one file per case: an include it must let
# through, and each way of walking round it that it must refuse.
#
#   cmake -DSCRIPT=<cmake/IncludeArrows.cmake> -DSCRATCH=<folder> -P include_arrows_test.cmake
cmake_minimum_required(VERSION 3.25)

set(failures 0)

# check(name uses expected line...): the file of these lines in the part
# "model", which declares `uses` (a ;-list, or NONE); expected is PASS or
# a fragment of the refusal on standard error.
function(check name uses expected)
  set(folder ${SCRATCH}/${name})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  string(JOIN "\n" text ${ARGN})
  file(WRITE ${folder}/design.cpp "${text}\n")
  if(uses STREQUAL "NONE")
    set(uses "")
  endif()
  file(WRITE ${folder}/arguments.cmake
       "set(GAMMA_ARROWS_NAME model)\n"
       "set(GAMMA_ARROWS_USES \"${uses}\")\n"
       "set(GAMMA_ARROWS_FILES ${folder}/design.cpp)\n"
       "set(GAMMA_ARROWS_WHERE src/tune/CMakeLists.txt)\n"
       "set(GAMMA_ARROWS_LOCAL_page.h web_module)\n"
       "set(GAMMA_ARROWS_STAMP ${folder}/stamp)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DGAMMA_ARROWS_ARGUMENTS=${folder}/arguments.cmake
                          -P ${SCRIPT}
                  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out)
  # The message is wrapped on standard error: compared with its spaces
  # and line breaks made single spaces.
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  set(ok TRUE)
  if(expected STREQUAL "PASS")
    if(NOT status EQUAL 0 OR NOT EXISTS ${folder}/stamp)
      set(ok FALSE)
    endif()
  elseif(status EQUAL 0 OR EXISTS ${folder}/stamp)
    set(ok FALSE)
  else()
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      set(ok FALSE)
    endif()
  endif()
  if(NOT ok)
    message("FAILED ${name}: status ${status}, expected ${expected}\n${err}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  endif()
endfunction()

set(own "#include \"gamma_match/tune/model/design.h\"")
set(text_include "#include \"gamma_match/tune/text/figures.h\"")
set(cli "may not use cli (")

check(allowed "text" PASS ${own} ${text_include} "#include <cmath>" "#include <sys/stat.h>"
      "#include <gamma_match/tune/text/cells.h>" "  #  include_next <cmath>")
check(spaces "text" "${cli}" ${text_include}
      "#  include   \"gamma_match/tune/cli/options.h\"")
check(indented_tab "text" "${cli}" ${text_include} "\t#\tinclude\t<gamma_match/tune/cli/options.h>")
check(no_space "text" "${cli}" ${text_include} "#include\"gamma_match/tune/cli/options.h\"")
check(dot_dot "text" "without .., an absolute path" ${text_include}
      "#include \"../cli/include/gamma_match/tune/cli/options.h\"")
check(dot_dot_inside "text" "without .., an absolute path" ${text_include}
      "#include \"gamma_match/tune/model/../cli/options.h\"")
check(absolute "text" "without .., an absolute path" ${text_include}
      "#include \"/usr/include/gamma_match/tune/cli/options.h\"")
check(folder_path "text" "${cli}" ${text_include}
      "#include \"cli/include/gamma_match/tune/cli/options.h\"")
check(source_root "text" "may not use driver (" ${text_include} "#include \"driver/reports.h\"")
check(macro "text" "cannot read" ${text_include} "#include OPTIONS_H")
check(next_line "text" "cannot read" ${text_include} "#include \\" "\"gamma_match/tune/cli/options.h\"")
check(command_line "text" "may not use CLI11 (" ${text_include} "#include <CLI/CLI.hpp>")
check(local_of_another "text" "may not use web_module (" ${text_include} "#include \"page.h\"")
check(local_own "text" PASS ${text_include} "#include \"design_private.h\"")
check(declared_unused "text;nec" "declares that it uses nec, but none of its files includes it"
      ${text_include})

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the arrows' cases failed")
endif()
