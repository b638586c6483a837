# libFuzzer target for the free-form reader: reader_fuzz. Include it from the
# top-level list when GAMMA_MATCH_FUZZ is on; it is built only with clang.
# The reader's sources are compiled into the target itself so that they
# carry the coverage instrumentation and the sanitizers.
#
#   CXX=clang++ cmake -S . -B build-fuzz -DGAMMA_MATCH_FUZZ=ON -DGAMMA_MATCH_BUILD_TESTS=OFF
#   cmake --build build-fuzz --target reader_fuzz
#   build-fuzz/reader_fuzz -runs=10000000 fuzz/corpus/reader

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "reader_fuzz is not built: it needs clang")
  return()
endif()

get_filename_component(GAMMA_READER_FUZZ_ROOT "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
set(GAMMA_READER_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer)

add_executable(reader_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/reader_fuzz.cpp
  ${GAMMA_READER_FUZZ_ROOT}/src/console/byte_source.cpp
  ${GAMMA_READER_FUZZ_ROOT}/src/console/decimal_to_single.cpp
  ${GAMMA_READER_FUZZ_ROOT}/src/console/free_form_reader.cpp
  ${GAMMA_READER_FUZZ_ROOT}/src/console/line_input.cpp
  ${GAMMA_READER_FUZZ_ROOT}/src/console/number_token.cpp
)
target_include_directories(reader_fuzz PRIVATE ${GAMMA_READER_FUZZ_ROOT}/src)
target_compile_options(reader_fuzz PRIVATE ${GAMMA_READER_FUZZ_FLAGS})
target_link_options(reader_fuzz PRIVATE ${GAMMA_READER_FUZZ_FLAGS})
