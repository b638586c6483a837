#!/usr/bin/env bash
# Runs tools/install-dependencies against stand-ins for dpkg-query, apt-get,
# sudo and id, so that it can be seen to choose exactly the missing packages
# and the right commands, as root and not, with and without --dry-run,
# without touching the machine's packages.
#
# usage: install_dependencies_test.sh SCRIPT
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

script=$1

make_work_dir dependencies
mkdir "$work/bin"

# Every package is installed but those in FAKE_MISSING (removed, only its
# configuration left) and FAKE_UNKNOWN (never seen, as dpkg-query reports it).
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
status=0
for name in "$@"; do
  case $name in -*) continue ;; esac
  if [[ " $FAKE_UNKNOWN " == *" $name "* ]]; then
    echo "dpkg-query: no packages found matching $name" >&2
    status=1
  elif [[ " $FAKE_MISSING " == *" $name "* ]]; then
    echo "$name config-files"
  else
    echo "$name installed"
  fi
done
exit $status
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "${DEBIAN_FRONTEND:+DEBIAN_FRONTEND=$DEBIAN_FRONTEND }apt-get $*" >>"$FAKE_LOG"
[ "$1" = install ] && exit "${FAKE_INSTALL_STATUS:-0}"
exit 0
FAKE
cat >"$work/bin/sudo" <<'FAKE'
#!/usr/bin/env bash
echo "sudo" >>"$FAKE_LOG"
exec "$@"
FAKE
cat >"$work/bin/id" <<'FAKE'
#!/usr/bin/env bash
[ "$1" = -u ] && echo "$FAKE_UID"
FAKE
chmod +x "$work"/bin/*

# Runs the script with a fake machine; leaves stdout, stderr, the log of the
# package commands and the exit status in $work.
run() { # UID MISSING UNKNOWN INSTALL_STATUS ARGUMENTS...
  local uid=$1 missing=$2 unknown=$3 install_status=$4
  shift 4
  : >"$work/log"
  set +e
  env -u DEBIAN_FRONTEND PATH="$work/bin:$PATH" FAKE_LOG="$work/log" FAKE_UID="$uid" \
    FAKE_MISSING="$missing" FAKE_UNKNOWN="$unknown" FAKE_INSTALL_STATUS="$install_status" \
    bash "$script" "$@" >"$work/out" 2>"$work/err"
  echo $? >"$work/status"
  set -e
}

expect() { # CASE STATUS STDOUT LOG
  local status
  status=$(cat "$work/status")
  [ "$status" = "$2" ] || fail "$1: status $status, not $2; stderr: $(cat "$work/err")"
  diff -u <(printf '%s' "$3") "$work/out" || fail "$1: standard output"
  diff -u <(printf '%s' "$4") "$work/log" || fail "$1: package commands"
}

# The size of the list, as the script reports it when nothing is missing.
run 0 "" "" 0
total=$(sed -n 's/^install-dependencies: all \([0-9]*\) packages are installed$/\1/p' "$work/out")
[ -n "$total" ] || fail "nothing missing: $(cat "$work/out")"
expect "nothing missing" 0 "install-dependencies: all $total packages are installed"$'\n' ""
run 1000 "" "" 0 --dry-run
expect "nothing missing, dry run" 0 "install-dependencies: all $total packages are installed"$'\n' ""

# Two removed packages and one never installed, named out of the list's order:
# the commands name them in the list's order.
gone="lintian libcli11-dev" never=nec2c
install_line="env DEBIAN_FRONTEND=noninteractive apt-get install --yes --no-install-recommends"
install_line+=" libcli11-dev lintian nec2c"
would="install-dependencies: 3 of $total packages are missing; would run:"

run 0 "$gone" "$never" 0 --dry-run
expect "root, dry run" 0 "$would"$'\n'"apt-get update"$'\n'"$install_line"$'\n' ""
run 1000 "$gone" "$never" 0 --dry-run
expect "user, dry run" 0 "$would"$'\n'"sudo apt-get update"$'\n'"sudo $install_line"$'\n' ""

installing="install-dependencies: installing libcli11-dev lintian nec2c"$'\n'
apt_install="DEBIAN_FRONTEND=noninteractive apt-get install --yes --no-install-recommends"
apt_install+=" libcli11-dev lintian nec2c"
run 0 "$gone" "$never" 0
expect "root" 0 "$installing" "apt-get update"$'\n'"$apt_install"$'\n'
run 1000 "$gone" "$never" 0
expect "user" 0 "$installing" "sudo"$'\n'"apt-get update"$'\n'"sudo"$'\n'"$apt_install"$'\n'

# A failed installation is the script's failure.
run 0 "$gone" "" 100
expect "apt-get fails" 100 "install-dependencies: installing libcli11-dev lintian"$'\n' \
  "apt-get update"$'\n'"${apt_install% nec2c}"$'\n'

run 0 "" "" 0 --dry-rum
expect "unknown argument" 2 "" ""
grep -qF -- "unknown argument '--dry-rum'" "$work/err" || fail "unknown argument: $(cat "$work/err")"
