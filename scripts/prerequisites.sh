#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that the project's scripts use
# and this machine lacks, saying which, through sudo when not root. Each
# need names what one script uses:
#   build    CMake and a C++ compiler (scripts/demo.sh)
#   test     the tests, sanitizers, valgrind and the fuzzers (scripts/test.sh)
#   deb      building the .deb (the README's Install section)
#   package  the .deb and its checks (scripts/package_check.sh)
#   windows  the MinGW-w64 build and Wine (scripts/windows.sh)
#   bench    Google Benchmark, mawk and valgrind (scripts/bench.sh, compare.sh)
#   scripts/prerequisites.sh NEED...
set -euo pipefail

packages_for() {
  case $1 in
    build) echo cmake g++ make ;;
    test) echo cmake g++ make clang libgtest-dev valgrind ;;
    deb) echo cmake g++ make dpkg-dev file ;;
    package) echo "$(packages_for deb) lintian groff-base man-db gzip bash-completion" ;;
    windows) echo cmake make g++-mingw-w64-x86-64 wine ;;
    bench) echo cmake g++ make libbenchmark-dev mawk valgrind ;;
    *) echo "prerequisites: unknown need '$1'" >&2; exit 2 ;;
  esac
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"
}

as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "prerequisites: need root (or sudo) to run: $*" >&2
    exit 1
  fi
}

updated=0
install() {
  [ $# -gt 0 ] || return 0
  echo "prerequisites: installing $*"
  if [ "$updated" = 0 ]; then
    as_root apt-get update -qq
    updated=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

missing_of() {
  local package
  for package in "$@"; do
    installed "$package" || echo "$package"
  done
}

wanted=()
fuzzing=0
for need in "$@"; do
  read -r -a listed <<<"$(packages_for "$need")"
  wanted+=("${listed[@]}")
  [ "$need" != test ] || fuzzing=1
done
mapfile -t missing < <(missing_of "${wanted[@]}" | sort -u)
install "${missing[@]}"

# The fuzzer runtime of the clang that is installed, whichever version.
if [ "$fuzzing" = 1 ]; then
  clang_major=$(clang++ -dumpversion | cut -d. -f1)
  mapfile -t missing < <(missing_of "libclang-rt-$clang_major-dev")
  install "${missing[@]}"
fi
