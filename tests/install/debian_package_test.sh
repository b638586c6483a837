#!/usr/bin/env bash
# Builds the Debian packages with CPack into a temporary directory and checks
# their control fields and contents.
#
# usage: debian_package_test.sh BUILD_DIR LIBDIR
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir=$1 libdir=$2

make_work_dir deb

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }

program=$(ls "$work"/gamma-match_*.deb)
development=$(ls "$work"/gamma-match-dev_*.deb)
[ "$(ls "$work"/*.deb | wc -l)" -eq 2 ] || fail "expected two packages: $(ls "$work"/*.deb)"

field() {
  dpkg-deb --field "$1" "$2"
}
[ "$(field "$program" Package)" = gamma-match ] || fail "program package name"
[ "$(field "$program" Section)" = hamradio ] || fail "program package section"
field "$program" Depends | grep -q 'libc6' || fail "program package does not depend on libc6"
[ "$(field "$development" Package)" = gamma-match-dev ] || fail "library package name"
for deb in "$program" "$development"; do
  [ -n "$(field "$deb" Maintainer)" ] || fail "$deb has no maintainer"
  [ -n "$(field "$deb" Description)" ] || fail "$deb has no description"
done

# Files only: the directories are whatever holds them.
files() {
  dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { print $NF }' | sort
}
diff -u - <(files "$program") <<LIST || fail "program package contents"
./usr/bin/gamma_match
./usr/share/man/man1/gamma_match.1.gz
LIST
diff -u - <(files "$development" | grep -v '/gamma_matchTargets-[a-z]*\.cmake$') <<LIST ||
./usr/include/gamma_match/engine/gamma_engine.h
./usr/$libdir/cmake/gamma_match/gamma_matchConfig.cmake
./usr/$libdir/cmake/gamma_match/gamma_matchConfigVersion.cmake
./usr/$libdir/cmake/gamma_match/gamma_matchTargets.cmake
./usr/$libdir/libgamma_engine.a
LIST
  fail "library package contents"

# The packed manual page is the page of the source tree.
dpkg-deb --extract "$program" "$work/root"
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build_dir/CMakeCache.txt")
gzip -dc "$work/root/usr/share/man/man1/gamma_match.1.gz" | cmp - "$source_dir/docs/gamma_match.1" ||
  fail "packed manual page differs"
[ -x "$work/root/usr/bin/gamma_match" ] || fail "packed program is not executable"
