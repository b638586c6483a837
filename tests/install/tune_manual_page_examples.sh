#!/usr/bin/env bash
# Runs every gamma_tune command of the manual page's EXAMPLES that reads a
# sample file, as the page writes it, with the sample files taken from where
# they lie before installation: each must end with status 0 and no message,
# report its sweep from the antenna file it names, and leave each output file
# it asks for. The figures the examples quote are checked by gamma_tune's own
# tests.
#
# usage: tune_manual_page_examples.sh PAGE PROGRAM SAMPLE_DIR
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

page=$1 program=$2 sample_dir=$3
installed_samples=/usr/share/doc/gamma-match/examples

make_work_dir tune_examples

# The text of the roff escapes the examples use.
unescape() {
  sed -e 's/\\f[BIRP]//g' -e 's/\\&//g' -e 's/\\-/-/g' -e 's/\\e/\\/g'
}

# One command a line: the blocks of EXAMPLES, continuation lines joined.
sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$page" |
  awk '/^\.EE$/ { inside = 0 } inside { print } /^\.EX$/ { inside = 1 }' |
  unescape | sed -e ':join' -e '/\\$/{N;s/\\\n//;b join}' -e 's/  */ /g' >"$work/commands"
for sample in "$sample_dir"/*; do
  grep -qF -- " $installed_samples/${sample##*/}" "$work/commands" ||
    fail "no example uses the sample file ${sample##*/}"
done

cd "$work"
while read -r -a words; do
  [ "${words[0]:-}" = gamma_tune ] && [[ " ${words[*]} " == *" $installed_samples/"* ]] || continue
  words=("${words[@]/#$installed_samples\//$sample_dir/}")
  outputs=()
  for ((i = 1; i + 1 < ${#words[@]}; ++i)); do
    case ${words[i]} in --csv | --svg | --smith | --csv-summary | --tuning-chart) outputs+=("${words[i + 1]}") ;; esac
  done
  rm -f "${outputs[@]}"
  status=0
  "$program" "${words[@]:1}" >out 2>err || status=$?
  [ "$status" -eq 0 ] || fail "status $status: ${words[*]}: $(cat err)"
  [ ! -s err ] || fail "messages from ${words[*]}: $(cat err)"
  for ((i = 1; i + 1 < ${#words[@]}; ++i)); do
    if [ "${words[i]}" = --antenna ] && [[ " ${words[*]} " != *" --json "* ]]; then
      grep -qxF "Antenna impedance from ${words[i + 1]}" out ||
        fail "no sweep from ${words[i + 1]}: ${words[*]}"
    fi
  done
  for output in "${outputs[@]}"; do
    [ -s "$output" ] || fail "no $output from ${words[*]}"
  done
done <"$work/commands"
