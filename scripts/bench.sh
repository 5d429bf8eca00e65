#!/usr/bin/env bash
# Builds the benchmarks and runs them: the instructions vunda executes a
# line (cachegrind), then vunda against the fastest run the 128-byte write
# unit allows, cat and awk on generated listings (SIZES in MB, default
# 1,50,200; RUNS each, default 15), then the microbenchmarks of the
# conversion alone and of a run's own thread over a listing in memory.
#   SIZES=1,50 RUNS=3 scripts/bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/prerequisites.sh" bench
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVUNDA_BENCH=ON \
  -DVUNDA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
echo "awk is $(readlink -f "$(command -v awk)")"
"$build/vunda_benchmark" "$build/vunda" "$build/write_floor" \
  "$root/bench/convert.awk" "${SIZES:-1,50,200}" "${RUNS:-15}"
echo
"$build/reshaper_benchmark" --benchmark_min_time=2
