#!/usr/bin/env bash
# Builds the consumer project with this source tree taken in by
# add_subdirectory, as the README shows: it includes the engine's public
# header, runs, and can include no other header of the project.
#
# usage: subdirectory_test.sh SOURCE_DIR GENERATOR CXX_COMPILER
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

source_dir=$1 generator=$2 cxx=$3

make_work_dir subdirectory

cmake -S "$source_dir/tests/install/consumer" -B "$work/consumer" -G "$generator" \
  -DCMAKE_CXX_COMPILER="$cxx" -DGAMMA_MATCH_SOURCE_DIR="$source_dir" >"$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log" >&2; fail "configuring the consumer"; }
# The superproject's build stays its own: no build type forced on it, and
# no tests or benchmarks of this project in it.
if grep -E '^CMAKE_BUILD_TYPE:[A-Z]*=.+' "$work/consumer/CMakeCache.txt"; then
  fail "the subproject set the build type"
fi
if [ -e "$work/consumer/gamma_match/tests" ] || [ -e "$work/consumer/gamma_match/bench" ]; then
  fail "the subproject added its tests or benchmarks"
fi
cmake --build "$work/consumer" --target wavelength >"$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log" >&2; fail "building the consumer"; }

wavelength=$("$work/consumer/wavelength") || fail "the consumer failed"
[ "$wavelength" = 831.180054 ] || fail "wavelength_in is $wavelength"

expect_private_headers_hidden "$work/consumer"
