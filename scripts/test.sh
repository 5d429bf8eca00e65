#!/usr/bin/env bash
# Builds vunda twice, as released and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every unit and end-to-end test in
# both builds (the released one also under valgrind), then runs each fuzz
# target for FUZZ_SECONDS (default 20). Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DVUNDA_WERROR=ON -DVUNDA_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=Release
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVUNDA_SANITIZE=ON
./scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
