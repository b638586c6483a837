#!/usr/bin/env bash
# Short fuzz runs of every target on its seed corpus, as CI runs them.
#
# usage: fuzz/smoke.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
runs=${2:-200000}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGAMMA_MATCH_FUZZ=ON -DGAMMA_MATCH_BUILD_TESTS=OFF -DGAMMA_MATCH_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j --target number_fields_fuzz reader_fuzz touchstone_fuzz csv_fuzz \
  two_port_fuzz tune_pipeline_fuzz text_shell_fuzz

for target in number_fields reader touchstone csv two_port tune_pipeline text_shell; do
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$target/." "$work/"
  echo "fuzzing $target for $runs runs"
  "$build/fuzz/${target}_fuzz" -runs="$runs" -artifact_prefix="$work/" "$work" 2>&1 | tail -3
  rm -rf "$work"
done
