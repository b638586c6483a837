#!/usr/bin/env bash
# Runs every benchmark of gamma_match and the whole-program comparisons, and
# prints the figures, the ratios and the peak memory of each run.
#
#   bench/run_all.sh [BUILD_DIR]
#
# BUILD_DIR defaults to ./build of the source tree; it is configured and the
# program and benchmarks are built in it first. Settings (environment):
#   DESIGNS        designs in the long run (20000)
#   RUNS_LONG      timed pairs of the long run (11)
#   RUNS_START     timed pairs of the one-design run (51)
#   HOSTILE_BYTES  bytes of each hostile input (4294967296); 0 skips them
#   BENCH_REPS     repetitions of each Google Benchmark (9)
#   TUNE_BYTES     bytes of each large antenna file for gamma_tune (1073741824)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
designs=${DESIGNS:-20000}
runs_long=${RUNS_LONG:-11}
runs_start=${RUNS_START:-51}
hostile_bytes=${HOSTILE_BYTES:-4294967296}
reps=${BENCH_REPS:-9}

cmake -S "$root" -B "$build" -DGAMMA_MATCH_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j 4 --target gamma_match engine_bench reader_bench \
  number_fields_bench floor_writer process_timer >/dev/null

program=$build/src/driver/gamma_match
floor=$build/bench/floor_writer
timer=$build/bench/process_timer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section() { printf '\n== %s\n' "$1"; }

# The median of one Google Benchmark, in nanoseconds of CPU time, from its
# CSV report.
median_ns() {
  awk -F, -v name="\"$2_median\"" '$1 == name { print $4 }' "$1"
}


# One field of a process_timer report: ratio, or a command's figure.
timer_field() {
  case $2 in
    ratio) awk '/ratio A\/B wall/ { print $7 }' "$1" ;;
    wall_a) awk '/A wall_ms/ { print $6 }' "$1" ;;
    wall_b) awk '/B wall_ms/ { print $6 }' "$1" ;;
    rss_a) awk '/A max_rss_kib/ { print $3 }' "$1" ;;
    rss_b) awk '/B max_rss_kib/ { print $3 }' "$1" ;;
  esac
}

# Runs one Google Benchmark program, the repetitions of all its benchmarks
# interleaved, and prints per benchmark the median CPU time of one iteration,
# the spread (standard deviation over mean) and the per-item time when the
# benchmark counts items (lines, fields).
# The CSV report needs the same counters in every benchmark of one run, so a
# program whose benchmarks count different things runs once per kind (tag).
gbench() {
  local name=$1 tag=$2
  shift 2
  "$build/bench/$name" --benchmark_repetitions="$reps" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/$tag.csv" --benchmark_out_format=csv "$@" >/dev/null 2>&1
  awk -F, '
    /^name,/ {
      table = 1
      for (c = 1; c <= NF; c++) {
        h = $c; gsub(/"/, "", h)
        if (h ~ /^ns_per/) per_col = c
        if (h == "ratio_median") ratio_col = c
      }
      next
    }
    !table { next }
    {
      name = $1; gsub(/"/, "", name)
      kind = name; sub(/.*_/, "", kind); sub(/_[a-z]+$/, "", name)
      if (kind == "median") {
        median[name] = $4; unit[name] = $5
        if (per_col && $per_col != "") item[name] = sprintf("%.2f ns", $per_col * 1e9)
        if (ratio_col && $ratio_col != "") item[name] = sprintf("ratio %.3f", $ratio_col)
      }
      if (kind == "mean") mean[name] = $4
      if (kind == "stddev") sd[name] = $4
      if (!(name in seen)) { seen[name] = 1; names[++n] = name }
    }
    END {
      printf "%-44s %14s %8s %14s\n", "benchmark", "median", "spread", "per item"
      for (i = 1; i <= n; i++) {
        b = names[i]
        printf "%-44s %11.1f %-2s %7.1f%% %14s\n", b, median[b], unit[b],
               (mean[b] > 0 ? 100 * sd[b] / mean[b] : 0), item[b]
      }
    }' "$work/$tag.csv" | { read -r header; echo "$header"; sort; }
}

section "machine"
echo "processors: $(nproc); $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //');" \
  "memory: $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"

section "engine: one design beside the floor of its scan (medians of $reps)"
gbench engine_bench engine --benchmark_filter='^(design|scan_floor)/'
gbench engine_bench engine_paired --benchmark_filter='^paired_ratio/'
design_ns=$(median_ns "$work/engine.csv" design/NoSolution)
floor_ns=$(median_ns "$work/engine.csv" scan_floor/294)
# Where each design's scan stops (45 and 158 steps; the third runs all 294),
# from the names of the engine benchmark's floors.
steps_of() { grep -o "scan_floor/$1/[0-9]*" "$work/engine.csv" | head -1 | cut -d/ -f3; }
scan_steps="$(steps_of Matched) $(steps_of PeakBelowFeed) 294"
paired=$(awk -F, '
  /^name,/ { for (c = 1; c <= NF; c++) if ($c == "\"ratio_median\"") col = c; next }
  $1 ~ /paired_ratio.*_median"$/ { print $col }' "$work/engine_paired.csv")

section "reader: one answer line of each form"
gbench reader_bench reader

section "number fields beside snprintf"
gbench number_fields_bench number_fields

# ---------------------------------------------------------------------------
# Whole program. The long run answers DESIGNS designs, the three outcomes in
# turn over four frequencies, each answered Y but the last.
# Matched is the worked design, PeakBelowFeed the same with a 5000-ohm line,
# NoSolutionInQuarterWave a resistive antenna and a 300-ohm line (all 294
# steps).
awk -v n="$designs" 'BEGIN {
  split("-10 -10 0", reactance, " ")
  split("50 5000 300", feed, " ")
  split("14.2 7.05 28.4 144.2", freq, " ")
  for (i = 0; i < n; i++) {
    printf "%s\n25\n%s\n%s\n0.5\n0.25\n3\n%s\n", freq[i % 4 + 1], reactance[i % 3 + 1],
           feed[i % 3 + 1], (i == n - 1) ? "N" : "Y"
  }
}' >"$work/long.in"
printf '14.2\n25\n-10\n50\n0.5\n0.25\n3\nN\n' >"$work/one.in"

for run in one long; do
  status=0
  "$program" <"$work/$run.in" >"$work/$run.out" 2>"$work/$run.err" || status=$?
  if [ "$status" != 0 ]; then
    echo "warning: the $run run ended with status $status, not the normal end:" >&2
    head -c 300 "$work/$run.err" >&2
  fi
done

section "write boundaries"
for run in one long; do
  lines=$(tr -cd '\n' <"$work/$run.out" | wc -c)
  if command -v strace >/dev/null; then
    strace -f -e trace=write -o "$work/$run.strace" "$program" <"$work/$run.in" \
      >/dev/null 2>&1 || true
    writes=$(grep -c '^[0-9]* *write(1,' "$work/$run.strace" || true)
    echo "$run run: $(wc -c <"$work/$run.out") bytes, $lines lines, $writes writes to standard output"
  else
    echo "$run run: $(wc -c <"$work/$run.out") bytes, $lines lines (strace not found: writes not counted)"
  fi
done

section "whole program: $designs designs beside the floor writer (stdout /dev/null)"
"$timer" -n "$runs_long" -w 2 -i "$work/long.in" -o /dev/null \
  "$program" --vs "$floor" "$work/long.out" | tee "$work/long_null.txt"

section "whole program: $designs designs beside the floor writer (stdout a regular file)"
"$timer" -n "$runs_long" -w 2 -i "$work/long.in" -o "$work/timed.out" \
  "$program" --vs "$floor" "$work/long.out" | tee "$work/long_file.txt"

# The floor writer can also spend, before the first line of every design, the
# floor of that design's scan (tangents and divisions only): the floor of an
# exact program, against which the bare floor writer is measured too.
# shellcheck disable=SC2086
section "floor writer with the scan floors ($scan_steps steps in turn) beside the bare floor writer"
"$timer" -n "$runs_long" -w 2 -i "$work/long.in" -o /dev/null \
  "$floor" "$work/long.out" 'Freq (MHz)? ' $scan_steps --vs "$floor" "$work/long.out" |
  tee "$work/scan_floor.txt"

# shellcheck disable=SC2086
section "whole program: $designs designs beside the floor writer with the scan floors"
"$timer" -n "$runs_long" -w 2 -i "$work/long.in" -o /dev/null \
  "$program" --vs "$floor" "$work/long.out" 'Freq (MHz)? ' $scan_steps | tee "$work/long_scan.txt"

section "start-up and one design beside the floor writer (stdout /dev/null)"
"$timer" -n "$runs_start" -w 5 -i "$work/one.in" -o /dev/null \
  "$program" --vs "$floor" "$work/one.out" | tee "$work/one_null.txt"

# ---------------------------------------------------------------------------
# The page: one design in its WebAssembly module beside the native build,
# in the same run, when emscripten was there to build the page.
page_module=$build/web/page/site/gamma_web.js
section "page: one design in the WebAssembly module beside the native build"
if cmake --build "$build" -j 4 --target gamma_web_page native_design_time >/dev/null 2>&1 &&
  [ -f "$page_module" ]; then
  node "$root/bench/web/design_time.mjs" "$page_module" "$build/bench/web/native_design_time" \
    "$root/tests/web/fixtures/element_20m.s1p" | tee "$work/page.txt"
else
  echo "the page is not built here (it needs emscripten)"
fi

# The page's NEC-2 refinement of the 20 m dipole in headless Chromium beside
# gamma_tune --nec-refine, in the same run, where the page has its NEC-2
# module and the browser is installed.
section "page: NEC-2 refinement in headless Chromium beside gamma_tune [ratio <= 1.3]"
if [ -f "$build/web/page/site/gamma_nec.js" ] && command -v chromium >/dev/null &&
  command -v chromedriver >/dev/null && cmake --build "$build" -j 4 --target gamma_tune \
  >/dev/null 2>&1; then
  /usr/bin/python3 "$root/bench/web/nec_refine_time.py" --page "$build/web/page/site/index.html" \
    --gamma-tune "$build/src/tune/gamma_tune" --chromium "$(command -v chromium)" \
    --chromedriver "$(command -v chromedriver)"
else
  echo "the page's NEC-2 module or the browser is not here"
fi

# ---------------------------------------------------------------------------
# Hostile input through a pipe, never stored: the peak resident set of the
# program while it reads it.
hostile() {
  local label=$1 byte=$2 tail=$3
  { head -c "$hostile_bytes" /dev/zero | tr '\0' "$byte"; printf '%b' "$tail"; } |
    "$timer" -i - -o /dev/null "$program" >"$work/hostile_$label.txt" || true
  printf '%-34s peak RSS %6s KiB, exit status %s, %s ms\n' "$label" \
    "$(awk '/A max_rss_kib/ { print $3 }' "$work/hostile_$label.txt")" \
    "$(awk '/A exit_status/ { print $3 }' "$work/hostile_$label.txt")" \
    "$(awk '/A wall_ms/ { print $6 }' "$work/hostile_$label.txt")"
}
if [ "$hostile_bytes" != 0 ]; then
  section "hostile input: $hostile_bytes bytes through a pipe"
  hostile blanks_then_number ' ' '14.2\n'
  hostile blanks_no_line_feed ' ' ''
  hostile digits_no_line_feed '1' ''
  hostile letters_no_line_feed 'x' ''
fi

# One summary line of a paired timing: the label, the ratio and both walls,
# and what follows them (the target).
paired_line() {
  local file=$work/$2.txt
  printf '%s%s  (%s ms / %s ms)%s\n' "$1" "$(timer_field "$file" ratio)" \
    "$(timer_field "$file" wall_a)" "$(timer_field "$file" wall_b)" "$3"
}

# ---------------------------------------------------------------------------
section "summary (targets in brackets)"
printf 'worst-case design (294 steps) / scan floor:   %s  paired bursts; medians %s ns / %s ns [<= 2]\n' \
  "$(awk -v r="$paired" 'BEGIN { printf "%.3f", r }')" "$design_ns" "$floor_ns"
paired_line 'whole program / floor, stdout /dev/null:      ' long_null ' [<= 1.3]'
paired_line 'whole program / floor, stdout regular file:   ' long_file ' [<= 1.3]'
paired_line 'writes and scan floors / floor, /dev/null:   ' scan_floor ': the lowest any program reaches'
paired_line 'whole program / writes and scan floors:       ' long_scan ''
paired_line 'start-up and one design / floor:              ' one_null ' [<= 1.5]'
printf 'peak RSS, one design:                         %s KiB [<= 4096]\n' \
  "$(timer_field "$work/one_null.txt" rss_a)"
printf 'peak RSS, %s designs:                      %s KiB [<= 4096]\n' "$designs" \
  "$(timer_field "$work/long_null.txt" rss_a)"
if [ -f "$work/page.txt" ]; then
  awk '/^worked design:/ {
    ratio = $8; sub(/\),?$/, "", ratio); native = $4; sub(/,$/, "", native)
    printf "page, one design in the module / native:      %s  (%s ns / %s ns) [<= 2.5, < 1 ms per design]\n",
           ratio, $6, native }' "$work/page.txt"
fi
if [ "$hostile_bytes" != 0 ]; then
  for f in "$work"/hostile_*.txt; do
    label=$(basename "$f" .txt)
    printf 'peak RSS, %-35s %s KiB [< 16384]\n' "${label#hostile_}:" \
      "$(awk '/A max_rss_kib/ { print $3 }' "$f")"
  done
fi

# gamma_tune on hostile antenna files of a gigabyte each (TUNE_BYTES, 0
# skips them), where it is built.
tune_bytes=${TUNE_BYTES:-1073741824}
if [ "$tune_bytes" != 0 ] && cmake --build "$build" -j 4 --target gamma_tune antenna_memory \
  >/dev/null 2>&1; then
  section "gamma_tune antenna files"
  "$build/bench/antenna_memory" "$build/src/tune/gamma_tune" "$tune_bytes"
fi

# gamma_tune --band on the sample 20 m dipole beside the same run without
# it (the manual's example), and the same with the tuning chart, whose
# worst cases over strap and capacitor the band adds.
tune=$build/src/tune/gamma_tune
if cmake --build "$build" -j 4 --target gamma_tune >/dev/null 2>&1; then
  section "gamma_tune --band beside the same run without it [ratio <= 2]"
  dipole=(--frequency 14.2 --line 50 --element-diameter 0.5 --rod-diameter 0.25 --spacing 3
    --sweep 14:14.35:0.05 --antenna "$root/docs/examples/dipole_20m.s1p")
  "$timer" -n 21 -w 2 "$tune" "${dipole[@]}" --band 14:14.35 \
    --vs "$tune" "${dipole[@]}" | tee "$work/band.txt"
  section "the same with --tuning-chart in both runs"
  "$timer" -n 21 -w 2 "$tune" "${dipole[@]}" --band 14:14.35 --tuning-chart "$work/chart.svg" \
    --vs "$tune" "${dipole[@]}" --tuning-chart "$work/chart.svg" | tee "$work/band_chart.txt"
  paired_line 'gamma_tune --band / without it:               ' band ' [<= 2]'
  paired_line 'the same, both with --tuning-chart:           ' band_chart ''

  # A sweep of 100,001 points with every output, beside the same sweep
  # with none but the text report: its wall time and peak memory.
  section "gamma_tune: a 100,001-point sweep with every output [<= 0.4 s, <= 40 MiB]"
  large=(--frequency 14.2 --line 50 --element-diameter 0.5 --rod-diameter 0.25 --spacing 3
    --antenna "$root/docs/examples/dipole_20m.s1p" --sweep 13.95:14.45:0.000005)
  "$timer" -n 5 -w 1 "$tune" "${large[@]}" --csv "$work/s.csv" --svg "$work/s.svg" \
    --smith "$work/sm.svg" --rx-plot "$work/rx.svg" --json \
    --vs "$tune" "${large[@]}" | tee "$work/large.txt"
  printf 'large sweep, every output: wall %s ms, peak RSS %s KiB [<= 400 ms, <= 40960 KiB]\n' \
    "$(timer_field "$work/large.txt" wall_a)" "$(timer_field "$work/large.txt" rss_a)"
  printf 'large sweep, the text report alone: wall %s ms, peak RSS %s KiB\n' \
    "$(timer_field "$work/large.txt" wall_b)" "$(timer_field "$work/large.txt" rss_b)"
fi

# gamma_tune's NEC-2 refinement beside one nec2c run of the same deck, where
# nec2c is installed and the benchmark is built.
if command -v nec2c >/dev/null && cmake --build "$build" -j 4 --target nec_refine_bench \
  >/dev/null 2>&1; then
  section "gamma_tune NEC-2: the pattern beside the 5 degree grid [ratio <= 0.6]; the refinement beside one nec2c run [ratio <= 8, runs <= 10] and beside its deck with XQ [ratio <= 4, the 20 m dipole]; the tower's refinement beside one run of its deck [ratio <= 3.5]"
  "$build/bench/nec_refine_bench" 2>/dev/null | grep BM_
fi
