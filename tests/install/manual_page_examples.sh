#!/usr/bin/env bash
# Runs the manual page's examples of a run from a file: the commands as the
# page writes them, and the program's output compared with the page line by
# line. A page cannot show trailing blanks or carriage returns, so both are
# dropped from the output before the comparison.
#
# usage: manual_page_examples.sh PAGE PROGRAM
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

page=$1 program=$2

make_work_dir examples

# The text of the roff escapes the examples use.
unescape() {
  sed -e 's/\\f[BIRP]//g' -e 's/\\&//g' -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g'
}

# Example blocks, one file each: example.1, example.2, ...
awk -v dir="$work" '/^\.EE$/ { inside = 0 } inside { print > (dir "/example." n) }
                    /^\.EX$/ { inside = 1; ++n }' "$page"

block=$(grep -l -F 'gamma_match < answers.txt' "$work"/example.* | head -n 1)
[ -n "$block" ] || fail "no example of a run from a file"
unescape <"$block" >"$work/file_run"
commands=$(grep '^\$ ' "$work/file_run" | sed 's/^\$ //')
sed '/^\$ /d' "$work/file_run" >"$work/expected"

cd "$work"
run() {
  "$@" | tr -d '\r' | sed 's/ *$//'
}
while IFS= read -r command; do
  case $command in
    "gamma_match < answers.txt") run "$program" <answers.txt >actual || true ;;
    *) bash -c "$command" ;;
  esac
done <<<"$commands"
diff -u expected actual || fail "the run from a file differs from the page"

# The no-solution report, in place of the matched report of the same run.
block=$(grep -l -F 'No gamma match solution' "$work"/example.* | head -n 1)
[ -n "$block" ] || fail "no example of a no-solution report"
unescape <"$block" >no_solution
awk -v report=no_solution '
  /^Gamma length \(deg\)/ { while ((getline line < report) > 0) print line; skip = 1 }
  skip && /^Stepped Up Antenna Impedance/ { skip = 0; next }
  !skip' expected >expected_5000
sed 's/^50$/5000/' answers.txt >answers_5000.txt
run "$program" <answers_5000.txt >actual_5000 || true
diff -u expected_5000 actual_5000 || fail "the no-solution report differs from the page"
