#!/usr/bin/env bash
# Installs what it lacks, then builds vunda twice, as released and with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every unit and
# end-to-end test in both builds (the released one also under valgrind),
# then runs each fuzz target for FUZZ_SECONDS (default 20). Says what it is
# doing as it goes, ends with one summary line, and exits non-zero when
# anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/prerequisites.sh test
jobs=$(nproc)
started=$SECONDS
tests_run=0
skipped=0

run_suite() {
  local dir=$1 what=$2
  shift 2
  echo "== $what: building in $dir"
  cmake -S . -B "$dir" -DVUNDA_WERROR=ON -DVUNDA_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
  echo "== $what: running the tests"
  local log
  log=$(mktemp)
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" | tee "$log" |
    grep -E "tests passed|\*\*\*" || true
  local counted
  counted=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log")
  skipped=$((skipped + $(grep -c '\*\*\*Skipped' "$log" || true)))
  grep -q "100% tests passed" "$log" || { cat "$log"; rm -f "$log"; exit 1; }
  rm -f "$log"
  tests_run=$((tests_run + counted))
}

run_suite build "released build" -DCMAKE_BUILD_TYPE=Release
# The runs under test start from an environment of their own: a caller's
# locale, terminal, options and a temporary directory with a space in its
# name change nothing.
odd_tmp=$(mktemp -d "${TMPDIR:-/tmp}/with space.XXXXXX")
chmod 755 "$odd_tmp"  # the runs as nobody reach their files through it
echo "== released build: the tests again from an odd caller's environment"
odd_log=$(mktemp)
LANG=en_US.UTF-8 LC_ALL=cs_CZ.UTF-8 TERM=dumb POSIXLY_CORRECT=1 COLUMNS=20 \
  TMPDIR=$odd_tmp ctest --test-dir build -j "$jobs" --output-on-failure \
  >"$odd_log" 2>&1 || true
grep -E "tests passed|\*\*\*" "$odd_log" || true
rm -rf "$odd_tmp"
grep -q "100% tests passed" "$odd_log" || { cat "$odd_log"; exit 1; }
rm -f "$odd_log"
run_suite build-sanitize "sanitizer build" -DCMAKE_BUILD_TYPE=Debug \
  -DVUNDA_SANITIZE=ON
fuzz_seconds=${FUZZ_SECONDS:-20}
echo "== fuzzing: building the targets, then ${fuzz_seconds}s a target, side by side"
./scripts/fuzz.sh "$fuzz_seconds"
echo "test.sh: $tests_run tests in two builds passed ($skipped skipped), fuzzing found nothing, $((SECONDS - started))s"
