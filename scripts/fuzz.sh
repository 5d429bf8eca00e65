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
  -DVUNDA_FUZZ=ON -DVUNDA_TESTS=OFF -DVUNDA_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

work=$(mktemp -d)
keep_artifacts=0
trap '[ "$keep_artifacts" = 1 ] || rm -rf "$work"' EXIT
targets=(line_reader conversion)
pids=()
for target in "${targets[@]}"; do
  # New inputs go to a scratch copy; the seed corpus stays as committed.
  cp -r "$root/fuzz/corpus/$target" "$work/$target"
  # Crash, leak and timeout inputs go to a scratch directory of their own.
  mkdir -p "$work/artifacts/$target"
  "$build/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$target/" \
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
    keep_artifacts=1
    tail -n 40 "$work/$target.log"
    for artifact in "$work/artifacts/$target"/*; do
      [ -e "$artifact" ] && echo "fuzz $target: failing input kept at $artifact"
    done
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  echo "fuzz $target: ${runs:-0} executions in ${seconds}s, $verdict"
done
exit $status
