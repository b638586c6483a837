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

# Builds each probe of the consumer configured in the folder $1 and fails
# unless every one stops on its header not being found: a consumer of the
# engine reaches no header but the engine's public one.
expect_private_headers_hidden() {
  local build=$1 probe header
  for probe in engine_by_source_path:engine/line_model.h engine_by_sibling_name:line_model.h \
    console_public:gamma_match/console/settings.h; do
    header=${probe#*:}
    probe=${probe%%:*}
    if cmake --build "$build" --target "probe_$probe" >"$build/probe.log" 2>&1; then
      fail "the consumer can include $header"
    fi
    grep -qE "$header(: No such file or directory|' file not found)" "$build/probe.log" ||
      { cat "$build/probe.log" >&2; fail "probe_$probe failed for another reason than $header"; }
  done
}
