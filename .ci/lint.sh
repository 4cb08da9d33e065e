#!/usr/bin/env bash
# Lint and packaging checks for polycalc, run by .ci/run (and by hand: bash .ci/lint.sh).
#
#   1. formatting       clang-format --dry-run -Werror on every C++ file under git
#   2. man page         mandoc -Tlint and groff -man -ww -z: no message at all; man -l renders it
#   3. warnings         builds with g++ and clang++, -DPOLYCALC_WERROR=ON, and runs the tests
#   4. clang-tidy       every C++ file under git, with build/compile_commands.json
#   5. install, package in build-ci-package/: cmake --install puts bin/polycalc,
#                       share/man/man1/polycalc.1.gz and share/doc/polycalc/changelog.gz in
#                       place; cpack -G DEB refuses to build the package without a maintainer
#                       and builds it with one, and the three files must be in it: the page and
#                       the changelog as gzip -9n makes them, the binary hardened as far as
#                       hardening-check can tell (see below), every file dated by
#                       SOURCE_DATE_EPOCH; lintian finds nothing but the copyright file
#
# With CI=true, or as root, the tools that a fresh machine lacks are installed with apt-get.
# Every step runs; the script exits 1 if any failed and names them at the end.
set -uo pipefail

cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
failed=()

step() { printf '\n=== lint: %s\n' "$*"; }
fail() {
  printf 'lint: FAILED: %s\n' "$1" >&2
  failed+=("$1")
}

# --- tools -------------------------------------------------------------------------------
# command -> Debian package
declare -A package_of=(
  [cmake]=cmake [g++]=g++ [clang++]=clang [clang-format]=clang-format
  [clang-tidy]=clang-tidy [mandoc]=mandoc [groff]=groff-base [man]=man-db
  [dpkg-deb]=dpkg [dpkg-shlibdeps]=dpkg-dev [git]=git [readelf]=binutils [gzip]=gzip
  [lintian]=lintian [bison]=bison [hardening-check]=devscripts
)
missing=()
for tool in "${!package_of[@]}"; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("${package_of[$tool]}")
done
# The unit tests need GoogleTest (find_package(GTest)).
if [[ ! -e /usr/include/gtest/gtest.h ]]; then missing+=(libgtest-dev libgmock-dev); fi
if ((${#missing[@]})); then
  if [[ "${CI:-}" == true || $(id -u) -eq 0 ]]; then
    step "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" \
      || fail "apt-get install ${missing[*]}"
  else
    echo "lint: missing packages: ${missing[*]} (run as root or with CI=true to install)" >&2
  fi
fi

mapfile -t cxx_files < <(git ls-files -- '*.cpp' '*.cc' '*.h' '*.hpp')
mapfile -t cxx_sources < <(git ls-files -- '*.cpp' '*.cc')

# --- 1. formatting -----------------------------------------------------------------------
step "clang-format ($(clang-format --version 2>/dev/null | grep -o 'version [0-9.]*'))"
if ! clang-format --dry-run -Werror --style=file "${cxx_files[@]}"; then
  fail "clang-format (fix with: clang-format -i \$(git ls-files '*.cpp' '*.h'))"
fi

# --- 2. man page -------------------------------------------------------------------------
step "man page lint"
out=$(mandoc -Tlint -W all man/polycalc.1 2>&1)
if [[ $? -ne 0 || -n "$out" ]]; then
  printf '%s\n' "$out"
  fail "mandoc -Tlint man/polycalc.1"
fi
out=$(groff -man -ww -z man/polycalc.1 2>&1)
if [[ $? -ne 0 || -n "$out" ]]; then
  printf '%s\n' "$out"
  fail "groff -man -ww -z man/polycalc.1"
fi

# --- 3. both compilers with -Werror, and their tests -------------------------------------
for cxx in g++ clang++; do
  dir=build-ci-$cxx
  step "build with $cxx -Werror in $dir"
  if cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
        -DPOLYCALC_WERROR=ON >"$dir.configure.log" 2>&1 \
     && cmake --build "$dir" -j "$jobs"; then
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error \
      || fail "tests built with $cxx"
  else
    cat "$dir.configure.log" 2>/dev/null
    fail "build with $cxx -Werror"
  fi
  rm -f "$dir.configure.log"
done

# --- 4. clang-tidy -----------------------------------------------------------------------
step "clang-tidy ($(clang-tidy --version 2>/dev/null | grep -o 'version [0-9.]*'))"
if cmake -S . -B build >/dev/null && cmake --build build -j "$jobs" >/dev/null; then
  # Built first so that files generated at build time (if any) exist for the analysis.
  # Only the files that the build compiles: they are the ones with compile commands.
  tidy_files=()
  for f in "${cxx_sources[@]}"; do
    grep -qF "/$f\"" build/compile_commands.json && tidy_files+=("$f")
  done
  echo "${#tidy_files[@]} files: ${tidy_files[*]}"
  printf '%s\0' "${tidy_files[@]}" \
    | xargs -0 -r -n 1 -P "$jobs" clang-tidy -p build --quiet 2>&1 \
    | grep -v '^[0-9]* warnings\? generated\.$'
  ((PIPESTATUS[1] == 0)) || fail "clang-tidy"
else
  fail "configure/build build/ for clang-tidy"
fi

# --- 5. install and Debian package -------------------------------------------------------
# The hardening of an executable, as Debian's hardening-check finds it: PIE, the stack
# protector, the C library's checked (_FORTIFY_SOURCE) functions, read-only relocations and
# immediate binding must all be "yes". The fortify line fails too if the program stops calling
# any function that has a checked form; the check must then be revised, not dropped.
# Control flow integrity is required where it can be seen: the linker marks the executable
# only if every object in it is marked, the C start-up file included, and Debian 12's is not.
# Stack clash protection shows only in a function whose frame exceeds a page, which the
# program has none of: hardening-check says "unknown", which passes.
check_hardening() {
  local what=$1 binary=$2 report status feature options=()
  if ! command -v hardening-check >/dev/null; then
    fail "hardening-check is not installed"
    return
  fi
  readelf -nW "$("${CXX:-c++}" -print-file-name=Scrt1.o)" | grep -q 'x86 feature: IBT, SHSTK' \
    || options+=(--nocfprotection)
  report=$(hardening-check "${options[@]}" "$binary")
  status=$?
  printf '%s\n' "$report"
  ((status == 0)) || fail "$what: hardening-check ${options[*]}"
  for feature in 'Position Independent Executable' 'Stack protected' \
                 'Fortify Source functions' 'Read-only relocations' 'Immediate binding'; do
    grep -q "^ $feature: yes" <<<"$report" || fail "$what: $feature is not confirmed"
  done
}

# The package is made in a folder of its own, for its maintainer: POLYCALC_MAINTAINER, or else
# the last commit's author, a real address at least; so build/'s cache never takes one.
maintainer=${POLYCALC_MAINTAINER:-$(git log -1 --format='%an <%ae>')}
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
dir=build-ci-package
step "install and package (from $dir, maintainer $maintainer)"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

check_install() {
  if ! cmake --install "$dir" --prefix "$stage/usr" >/dev/null; then
    fail "cmake --install $dir"
    return
  fi
  for f in bin/polycalc share/man/man1/polycalc.1.gz share/doc/polycalc/changelog.gz; do
    [[ -f "$stage/usr/$f" ]] || fail "install: $f missing"
  done
  if [[ -x "$stage/usr/bin/polycalc" ]]; then
    got=$(printf '<1, 2, 3>\n' | "$stage/usr/bin/polycalc")
    [[ "$got" == "1+2x+3x^2" ]] || fail "installed polycalc answered '$got'"
  fi
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$stage/usr/share/man/man1/polycalc.1.gz" 2>&1 >/dev/null \
      | grep . && fail "man -l renders the installed page with messages"
  fi
}

# lintian must find nothing but the copyright file, which the package lacks until the owner
# has chosen a licence; that one is said, not passed over.
check_lintian() {
  local deb=$1 out
  if ! command -v lintian >/dev/null; then
    fail "lintian is not installed"
    return
  fi
  out=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges')
  printf '%s\n' "$out"
  grep -E '^[EW]: ' <<<"$out" | grep -qv ': no-copyright-file$' && fail "lintian $deb"
  if grep -q ': no-copyright-file$' <<<"$out"; then
    echo "lint: NOTE: the package has no copyright file (usr/share/doc/polycalc/copyright):" \
      "the licence is the owner's to choose; lintian's error for it is let pass"
  fi
}

check_package() {
  local deb contents unpacked version refusal
  rm -rf "$dir/packages"
  refusal=$(cd "$dir" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_MAINTAINER= 2>&1)
  grep -q 'polycalc: the package has no maintainer' <<<"$refusal" \
    || fail "cpack did not refuse a package with no maintainer"
  rm -rf "$dir/packages"
  if ! (cd "$dir" && cpack -G DEB >/dev/null); then
    fail "cpack -G DEB"
    return
  fi
  deb=$(ls "$dir"/packages/*.deb 2>/dev/null | head -n 1)
  if [[ -z "$deb" ]]; then
    fail "cpack made no .deb"
    return
  fi
  echo "$deb"
  contents=$(TZ=UTC dpkg-deb -c "$deb")
  printf '%s\n' "$contents"
  dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends
  for f in ./usr/bin/polycalc ./usr/share/man/man1/polycalc.1.gz \
           ./usr/share/doc/polycalc/changelog.gz; do
    grep -q " $f\$" <<<"$contents" || fail "package lacks $f"
  done
  grep -q ' ./usr/share/man/man1/polycalc.1$' <<<"$contents" \
    && fail "package has the manual page uncompressed"
  # Every file dated by SOURCE_DATE_EPOCH, the last commit's when none is given: the same
  # tree then gives the same bytes.
  dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{print $4, $5}' \
    | grep -vxF "$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" \
    && fail "package: files not dated by SOURCE_DATE_EPOCH ($epoch)"
  unpacked=$stage/deb
  if ! dpkg-deb -x "$deb" "$unpacked"; then
    fail "dpkg-deb -x $deb"
    return
  fi
  cmp -s "$unpacked/usr/share/man/man1/polycalc.1.gz" <(gzip -9n -c man/polycalc.1) \
    || fail "package: the manual page is not man/polycalc.1 as gzip -9n compresses it"
  cmp -s "$unpacked/usr/share/doc/polycalc/changelog.gz" <(gzip -9n -c "$dir/changelog") \
    || fail "package: the changelog is not $dir/changelog as gzip -9n compresses it"
  version=$(dpkg-deb -f "$deb" Version)
  zcat "$unpacked/usr/share/doc/polycalc/changelog.gz" | head -n 1 \
    | grep -q "^polycalc ($version) " || fail "package: the changelog's first entry is not $version"
  [[ -f "$unpacked/usr/bin/polycalc" ]] && check_hardening package "$unpacked/usr/bin/polycalc"
  check_lintian "$deb"
}

if cmake -S . -B "$dir" -DPOLYCALC_MAINTAINER="$maintainer" -DBUILD_TESTING=OFF \
     -DPOLYCALC_BENCH=OFF >"$dir.configure.log" 2>&1 \
   && cmake --build "$dir" -j "$jobs" >/dev/null; then
  check_install
  check_package
else
  cat "$dir.configure.log" 2>/dev/null
  fail "configure/build $dir"
fi
rm -f "$dir.configure.log"

# -----------------------------------------------------------------------------------------
if ((${#failed[@]})); then
  printf '\nlint: %d step(s) failed:\n' "${#failed[@]}" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
printf '\nlint: all checks passed\n'
