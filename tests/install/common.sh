# Shared by the install tests: strict mode, the C locale, the failure report
# and a scratch folder that goes when the script ends.

set -euo pipefail
export LC_ALL=C

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Makes the scratch folder $work, named after the test.
make_work_dir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/gamma_match_$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}
