#!/usr/bin/env bash
# Checks the manual page: it formats without a warning in every formatter
# that is installed, and its ENVIRONMENT section names exactly the settings
# the program reads.
#
# usage: manual_page_test.sh PAGE SETTINGS_HEADER
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

page=$1 settings_header=$2

# Warnings go to standard error; a clean page leaves it empty.
quiet() {
  local errors
  errors=$("$@" 2>&1 >/dev/null) || fail "$* failed: $errors"
  [ -z "$errors" ] || fail "$*: $errors"
}

checked=0
if command -v groff >/dev/null; then
  quiet groff -man -ww -z "$page"
  checked=1
fi
if command -v mandoc >/dev/null; then
  quiet mandoc -T lint -W warning "$page"
  checked=1
fi
if command -v man >/dev/null && man --help 2>&1 | grep -q -- --warnings; then
  MANWIDTH=80 quiet man --warnings=w -l "$page"
fi
[ "$checked" -eq 1 ] || echo "no roff formatter installed: formatting not checked"

settings=$(grep -o '"GAMMA_MATCH_[A-Z_]*"' "$settings_header" | tr -d '"' | sort -u)
documented=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /s/^\.B \(GAMMA_MATCH_[A-Z_]*\)$/\1/p' "$page" | sort -u)
[ -n "$settings" ] || fail "no settings found in $settings_header"
diff -u <(echo "$settings") <(echo "$documented") ||
  fail "the ENVIRONMENT section and $settings_header name different settings"
