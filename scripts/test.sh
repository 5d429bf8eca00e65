#!/usr/bin/env bash
# Installs what it lacks, then builds vunda three times, as released, with
# AddressSanitizer and UndefinedBehaviorSanitizer, and with clang, and
# runs every unit and end-to-end test in each build (the released one also
# under valgrind and from an odd caller's environment), then runs each
# fuzz target for FUZZ_SECONDS (default 20). Says as each phase starts and
# ends, shows a long one's progress every few seconds, ends with one
# summary line, and exits non-zero when anything fails. JOBS sets the
# number of jobs (default: the processors).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/progress.sh
source scripts/progress.sh
./scripts/prerequisites.sh test
started=$SECONDS
tests_run=0
skipped=0

# Configures and builds `dir` with the compiler `cxx` and CMake's `$@`.
build() {
  local cxx=$1 dir=$2
  shift 2
  local log
  log=$(mktemp)
  CXX=$cxx cmake -S . -B "$dir" -DVUNDA_WERROR=ON -DVUNDA_TESTS=ON "$@" \
    >"$log" 2>&1 &&
    cmake --build "$dir" -j "$jobs" 2>&1 | every_few_seconds "$log" ||
    { cat "$log"; rm -f "$log"; return 1; }
  rm -f "$log"
}

# Runs the tests of `dir`, in the environment changed by NAME=VALUE words
# after it; counts them, or shows the log and fails.
run_tests() {
  local dir=$1 log
  shift
  log=$(mktemp)
  env "$@" ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 |
    every_few_seconds "$log" || true
  grep -E "tests passed|\*\*\*" "$log" || true
  skipped=$((skipped + $(grep -c '\*\*\*Skipped' "$log" || true)))
  grep -q "100% tests passed" "$log" || { cat "$log"; rm -f "$log"; exit 1; }
  tests_run=$((tests_run + $(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log")))
  rm -f "$log"
}

# The runs under test start from an environment of their own: a caller's
# locale, terminal, options and a temporary directory with a space in its
# name change nothing.
run_tests_from_odd_environment() {
  local odd_tmp
  odd_tmp=$(mktemp -d "${TMPDIR:-/tmp}/with space.XXXXXX")
  chmod 755 "$odd_tmp"  # the runs as nobody reach their files through it
  run_tests build LANG=en_US.UTF-8 LC_ALL=cs_CZ.UTF-8 TERM=dumb \
    POSIXLY_CORRECT=1 COLUMNS=20 TMPDIR="$odd_tmp"
  rm -rf "$odd_tmp"
}

phase "released build: building in build" build g++ build \
  -DCMAKE_BUILD_TYPE=Release
phase "released build: running the tests" run_tests build
phase "released build: the tests again from an odd caller's environment" \
  run_tests_from_odd_environment
phase "sanitizer build: building in build-sanitize" build g++ build-sanitize \
  -DCMAKE_BUILD_TYPE=Debug -DVUNDA_SANITIZE=ON
phase "sanitizer build: running the tests" run_tests build-sanitize
phase "clang build: building in build-clang" build clang++ build-clang \
  -DCMAKE_BUILD_TYPE=Release
phase "clang build: running the tests" run_tests build-clang
fuzz_seconds=${FUZZ_SECONDS:-20}
phase "fuzzing: building the targets, then ${fuzz_seconds}s a target, side by side" \
  ./scripts/fuzz.sh "$fuzz_seconds"
echo "test.sh: $tests_run tests passed in three builds, the released build's twice ($skipped skipped), fuzzing found nothing, $((SECONDS - started))s"
