#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each one from the seed corpus for
# SECONDS (default 20), side by side. Prints each target's executions; a
# property violation or sanitizer finding fails the script.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=$root/build-fuzz
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVUNDA_FUZZ=ON -DVUNDA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
targets=(line_reader conversion)
pids=()
for target in "${targets[@]}"; do
  # New inputs go to a scratch copy; the seed corpus stays as committed.
  cp -r "$root/fuzz/corpus/$target" "$work/$target"
  "$build/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    "$work/$target" >"$work/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  verdict="no failures"
  if ! wait "${pids[$i]}"; then
    status=1
    verdict=FAILED
    tail -n 40 "$work/$target.log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  echo "fuzz $target: ${runs:-0} executions in ${seconds}s, $verdict"
done
exit $status
