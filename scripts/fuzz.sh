#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each one from the seed corpus for
# SECONDS (default 20), side by side, in WORKERS processes a target
# (default 1), each with a corpus of its own. Prints each target's
# executions; a property violation or sanitizer finding fails the script.
#   scripts/fuzz.sh [SECONDS] [WORKERS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
workers=${2:-1}
build=$root/build-fuzz
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVUNDA_FUZZ=ON -DVUNDA_TESTS=OFF -DVUNDA_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

work=$(mktemp -d)
keep_artifacts=0
trap '[ "$keep_artifacts" = 1 ] || rm -rf "$work"' EXIT
targets=(line_reader conversion)
runs=()
for target in "${targets[@]}"; do
  for worker in $(seq "$workers"); do
    run=$target.$worker
    # New inputs go to a scratch copy; the seed corpus stays as committed.
    # Crash, leak and timeout inputs go to a scratch directory of their own.
    cp -r "$root/fuzz/corpus/$target" "$work/$run"
    mkdir -p "$work/artifacts/$run"
    "$build/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/$run/" \
      "$work/$run" >"$work/$run.log" 2>&1 &
    runs+=("$run:$!")
  done
done
status=0
for entry in "${runs[@]}"; do
  run=${entry%%:*}
  if ! wait "${entry##*:}"; then
    status=1
    keep_artifacts=1
    tail -n 40 "$work/$run.log"
    for artifact in "$work/artifacts/$run"/*; do
      [ -e "$artifact" ] && echo "fuzz $run: failing input kept at $artifact"
    done
  fi
done
for target in "${targets[@]}"; do
  total=0
  for worker in $(seq "$workers"); do
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' \
      "$work/$target.$worker.log")
    total=$((total + ${executed:-0}))
  done
  verdict="no failures"
  grep -q "^==.*ERROR\|property violated\|deadly signal" \
    "$work/$target".*.log && verdict=FAILED
  echo "fuzz $target: $total executions in ${seconds}s ($workers workers), $verdict"
done
exit $status
