#!/usr/bin/env bash
# Builds the Debian packages with CPack into a temporary directory and checks
# their control fields, their exact contents and what lintian says of them,
# and runs each packed program from the unpacked tree.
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
# The page is packed with the programs when emscripten was there to build
# it, with its NEC-2 module when nec2c's source could be fetched.
site=$build_dir/web/page/site
page_files=()
if [ -f "$site/index.html" ]; then
  for page_file in "$site"/*; do page_files+=("./usr/share/gamma-match/web/${page_file##*/}"); done
fi
sort <<LIST | diff -u - <(files "$program") || fail "program package contents"
./usr/bin/gamma_match
./usr/bin/gamma_tune
./usr/share/doc/gamma-match/changelog.Debian.gz
./usr/share/doc/gamma-match/copyright
./usr/share/doc/gamma-match/examples/dipole_20m.s1p
./usr/share/doc/gamma-match/examples/gamma_input_20m.csv
./usr/share/doc/gamma-match/examples/shack_20m.csv
./usr/share/doc/gamma-match/examples/sharp_element.csv
./usr/share/doc/gamma-match/examples/yagi28.nec
./usr/share/gamma-match/gamma_tune.schema.json
./usr/share/man/man1/gamma_match.1.gz
./usr/share/man/man1/gamma_tune.1.gz
$(printf '%s\n' "${page_files[@]}")
LIST
diff -u - <(files "$development" | grep -v '/gamma_matchTargets-[a-z]*\.cmake$') <<LIST ||
./usr/include/gamma_match/engine/gamma_engine.h
./usr/$libdir/cmake/gamma_match/gamma_matchConfig.cmake
./usr/$libdir/cmake/gamma_match/gamma_matchConfigVersion.cmake
./usr/$libdir/cmake/gamma_match/gamma_matchTargets.cmake
./usr/$libdir/libgamma_engine.a
./usr/share/doc/gamma-match-dev/changelog.Debian.gz
./usr/share/doc/gamma-match-dev/copyright
LIST
  fail "library package contents"

# lintian finds no error, and no warning but these, each accepted for the
# reason given:
#   initial-upload-closes-no-bugs: the packages are built from this tree for
#     local installation, not uploaded to Debian, so no bug asks for them.
accepted_warnings="initial-upload-closes-no-bugs"
command -v lintian >/dev/null || fail "lintian is not installed (tools/install-dependencies installs it)"
status=0
lintian --tag-display-limit 0 "$program" "$development" >"$work/lintian" 2>"$work/lintian.err" ||
  status=$?
# Status 1 is a package with errors, reported below; above that lintian failed.
[ "$status" -le 1 ] || { cat "$work/lintian.err" >&2; fail "lintian ends with status $status"; }
if grep '^E: ' "$work/lintian" >&2; then
  fail "lintian reports errors"
fi
unexpected=$(grep '^W: ' "$work/lintian" | awk '{ print $3 }' | grep -vxF -f <(tr ' ' '\n' <<<"$accepted_warnings") || true)
[ -z "$unexpected" ] || { grep '^W: ' "$work/lintian" >&2; fail "lintian warnings: $unexpected"; }

# Each package's copyright file is the licence of the source tree.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build_dir/CMakeCache.txt")
dpkg-deb --extract "$program" "$work/root"
dpkg-deb --extract "$development" "$work/root"
for package in gamma-match gamma-match-dev; do
  copyright=$work/root/usr/share/doc/$package/copyright
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "$package: the copyright file is not in the machine-readable format"
  diff -u <(sed -n '/^Permission/,$p' "$source_dir/LICENSE") \
    <(sed -n '/^ Permission/,/^$/p' "$copyright" | sed -e '/^$/d' -e 's/^ //' -e 's/^\.$//') ||
    fail "$package: the copyright file's terms are not those of LICENSE"
done

# The packed manual pages, sample files and schema are those of the source tree.
for page in gamma_match gamma_tune; do
  gzip -dc "$work/root/usr/share/man/man1/$page.1.gz" | cmp - "$source_dir/docs/$page.1" ||
    fail "packed manual page $page.1 differs"
done
for example in dipole_20m.s1p gamma_input_20m.csv shack_20m.csv sharp_element.csv yagi28.nec; do
  cmp "$work/root/usr/share/doc/gamma-match/examples/$example" "$source_dir/docs/examples/$example" ||
    fail "packed sample file $example differs"
done
cmp "$work/root/usr/share/gamma-match/gamma_tune.schema.json" "$source_dir/docs/gamma_tune.schema.json" ||
  fail "packed JSON Schema differs"
for page_file in "${page_files[@]}"; do
  cmp "$work/root/${page_file#./}" "$site/${page_file##*/}" || fail "packed page file $page_file differs"
done
# With the NEC-2 module the copyright file gives nec2c's status.
if [ -f "$site/gamma_nec.js" ]; then
  grep -qx 'Files: usr/share/gamma-match/web/gamma_nec.js' \
    "$work/root/usr/share/doc/gamma-match/copyright" ||
    fail "the copyright file does not give the NEC-2 module's status"
fi
sample=$work/root/usr/share/doc/gamma-match/examples/dipole_20m.s1p

# Each packed program runs, and writes what the one in the build tree writes.
same_run() { # NAME STDIN ARGUMENTS...
  local name=$1 input=$2 built_status packed_status
  shift 2
  set +e
  "$build_dir/$name" "$@" <"$input" >"$work/built.out" 2>"$work/built.err"
  built_status=$?
  "$work/root/usr/bin/${name##*/}" "$@" <"$input" >"$work/packed.out" 2>"$work/packed.err"
  packed_status=$?
  set -e
  cmp "$work/built.out" "$work/packed.out" || fail "packed ${name##*/} writes other output"
  cmp "$work/built.err" "$work/packed.err" || fail "packed ${name##*/} writes other messages"
  [ "$built_status" -eq "$packed_status" ] ||
    fail "packed ${name##*/} ends with status $packed_status, not $built_status"
}
printf '14.2\n25\n-10\n50\n0.5\n0.25\n3\nN\n' >"$work/answers"
same_run src/driver/gamma_match "$work/answers"
grep -q '^Gamma capacitor (pF)' "$work/built.out" || fail "gamma_match designed nothing"
same_run src/tune/gamma_tune /dev/null --frequency 14.2 --resistance 59.3 --reactance -21.3 \
  --line 50 --element-diameter 0.5 --rod-diameter 0.25 --spacing 3 --sweep 14:14.35:0.05 \
  --antenna "$sample"
grep -qF "Antenna impedance from $sample" "$work/built.out" || fail "gamma_tune swept nothing"
