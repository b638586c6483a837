#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the installed tree, and
# builds and runs a project of its own against the installed engine package
# after the tree has been moved elsewhere (the package must be relocatable).
#
# usage: install_test.sh BUILD_DIR SOURCE_DIR GENERATOR CXX_COMPILER BINDIR LIBDIR
#                        INCLUDEDIR MANDIR DATADIR [CONSUMER_LINK_FLAGS]
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir=$1 source_dir=$2 generator=$3 cxx=$4
bindir=$5 libdir=$6 includedir=$7 mandir=$8 datadir=$9
consumer_link_flags=${10:-}

make_work_dir install

cmake --install "$build_dir" --prefix "$work/stage" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

# Exactly these files, and nothing of the console or the driver.
cmakedir=$libdir/cmake/gamma_match
(cd "$work/stage" && find . -type f -printf '%P\n' | sort) >"$work/installed"
sort >"$work/expected" <<LIST
$bindir/gamma_match
$mandir/man1/gamma_match.1
$libdir/libgamma_engine.a
$includedir/gamma_match/engine/gamma_engine.h
$cmakedir/gamma_matchConfig.cmake
$cmakedir/gamma_matchConfigVersion.cmake
$cmakedir/gamma_matchTargets.cmake
share/doc/gamma-match/copyright
share/doc/gamma-match-dev/copyright
LIST
# The second command comes along when its libraries were there to build it.
if [ -x "$build_dir/src/tune/gamma_tune" ]; then
  # The schema goes to the data folder, which holds the manual pages' folder.
  printf '%s\n' "$bindir/gamma_tune" "$mandir/man1/gamma_tune.1" \
    "$(dirname "$mandir")/gamma-match/gamma_tune.schema.json" \
    share/doc/gamma-match/examples/dipole_20m.s1p \
    share/doc/gamma-match/examples/gamma_input_20m.csv \
    share/doc/gamma-match/examples/shack_20m.csv \
    share/doc/gamma-match/examples/sharp_element.csv \
    share/doc/gamma-match/examples/yagi28.nec >>"$work/expected"
  sort -o "$work/expected" "$work/expected"
fi
# So does the page, when emscripten was there to build it, with its NEC-2
# module when nec2c's source could be fetched.
site=$build_dir/web/page/site
page_files=(index.html app.js gamma_web.js)
[ -f "$site/gamma_nec.js" ] && page_files+=(gamma_nec.js)
if [ -f "$site/index.html" ]; then
  for page_file in "${page_files[@]}"; do
    printf '%s\n' "$datadir/gamma-match/web/$page_file" >>"$work/expected"
  done
  sort -o "$work/expected" "$work/expected"
fi
grep -v "^$cmakedir/gamma_matchTargets-[a-z]*\.cmake\$" "$work/installed" >"$work/installed.main"
diff -u "$work/expected" "$work/installed.main" || fail "installed files differ"
grep -q "^$cmakedir/gamma_matchTargets-[a-z]*\.cmake\$" "$work/installed" ||
  fail "no per-configuration targets file"

[ -x "$work/stage/$bindir/gamma_match" ] || fail "bin/gamma_match is not executable"
if [ -f "$site/index.html" ]; then
  for page_file in "${page_files[@]}"; do
    cmp "$site/$page_file" "$work/stage/$datadir/gamma-match/web/$page_file" ||
      fail "installed $page_file differs"
  done
fi
cmp "$source_dir/docs/gamma_match.1" "$work/stage/$mandir/man1/gamma_match.1" ||
  fail "installed manual page differs"
cmp "$source_dir/src/engine/include/gamma_match/engine/gamma_engine.h" \
  "$work/stage/$includedir/gamma_match/engine/gamma_engine.h" || fail "installed header differs"
if grep -rlF -e "$source_dir" -e "$build_dir" "$work/stage/$cmakedir"; then
  fail "the package configuration names the source or build tree"
fi

# The installed program behaves as the one in the build tree.
answers=$'14.2\n25\n-10\n50\n0.5\n0.25\n3\nN\n'
set +e
printf '%s' "$answers" | "$build_dir/src/driver/gamma_match" >"$work/built.out" 2>"$work/built.err"
built_status=$?
printf '%s' "$answers" | "$work/stage/$bindir/gamma_match" >"$work/installed.out" 2>/dev/null
installed_status=$?
set -e
cmp "$work/built.out" "$work/installed.out" || fail "installed program writes other output"
[ "$built_status" -eq "$installed_status" ] ||
  fail "installed program ends with status $installed_status, not $built_status"

mv "$work/stage" "$work/moved"

cmake -S "$source_dir/tests/install/consumer" -B "$work/consumer" -G "$generator" \
  -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$work/moved" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="$consumer_link_flags" >"$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log" >&2; fail "configuring the consumer"; }
grep -qxF "gamma_match_DIR:PATH=$work/moved/$cmakedir" "$work/consumer/CMakeCache.txt" ||
  fail "the consumer did not find the package in the moved prefix"
cmake --build "$work/consumer" >"$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log" >&2; fail "building the consumer"; }

wavelength=$("$work/consumer/wavelength") || fail "the consumer failed"
echo "wavelength_in at 14.2 MHz: $wavelength"
[ "$wavelength" = 831.180054 ] || fail "wavelength_in is $wavelength"

expect_private_headers_hidden "$work/consumer"
