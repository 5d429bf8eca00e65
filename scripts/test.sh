#!/usr/bin/env bash
# Builds vunda twice, as released and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every unit and end-to-end test in
# both builds. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=Release
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVUNDA_SANITIZE=ON
