# gamma_web_fetch_nec2c(DEST RESULT): Debian's nec2c source, fetched,
# verified and patched by tools/fetch-nec2c-source into DEST/nec2c when the
# build configures (a tree already fetched for the same version and patches
# is kept). RESULT is set to the patched tree, or to "" when it could not be
# had; then one line says why and the page is built without NEC-2.
function(gamma_web_fetch_nec2c dest result)
  execute_process(
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../tools/fetch-nec2c-source ${dest}
    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE error)
  if(failed)
    # The script's last line says what was missing.
    string(REGEX REPLACE "\n$" "" error "${error}")
    string(REGEX REPLACE ".*\n" "" error "${error}")
    message(STATUS "Web page: NEC-2 left out; ${error}")
    set(${result} "" PARENT_SCOPE)
  else()
    set(${result} ${dest}/nec2c PARENT_SCOPE)
  endif()
endfunction()
