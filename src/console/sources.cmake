# The console's sources in two lists. The text parts (sources and sinks, the
# output lines, the number fields, the free-form reader) need the C++
# library and read(2)/write(2) only, so that a build for another target, the
# web page's for one, takes them as they are. The process parts (faults,
# events, settings, traceback) belong to the program.
set(GAMMA_CONSOLE_TEXT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/byte_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fd_transfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fd_transfer.h
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/fd_write.h
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/fault_number.h
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/transfer.h
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/byte_source.h
  ${CMAKE_CURRENT_LIST_DIR}/console_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/console_output.h
  ${CMAKE_CURRENT_LIST_DIR}/decimal_to_single.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decimal_to_single.h
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/fixed_format.h
  ${CMAKE_CURRENT_LIST_DIR}/free_form_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/free_form_reader.h
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/input_fault.h
  ${CMAKE_CURRENT_LIST_DIR}/line_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/line_input.h
  ${CMAKE_CURRENT_LIST_DIR}/number_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/number_fields.h
  ${CMAKE_CURRENT_LIST_DIR}/number_token.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_token.h
)
set(GAMMA_CONSOLE_PROCESS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/console_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/console_events.h
  ${CMAKE_CURRENT_LIST_DIR}/faults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/faults.h
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/gamma_match/console/settings.h
  ${CMAKE_CURRENT_LIST_DIR}/traceback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traceback.h
)
