#!/usr/bin/env bash
# Builds the benchmarks and runs them: the instructions vunda executes a
# line (cachegrind), then vunda against the fastest run the 128-byte write
# unit allows, cat and awk on generated listings (SIZES in MB, default
# 1,50,200; RUNS each, default 15), then the microbenchmarks of the
# conversion alone and of a run's own thread over a listing in memory.
#   SIZES=1,50 RUNS=3 scripts/bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/build_bench.sh")
echo "awk is $(readlink -f "$(command -v awk)")"
"$build/vunda_benchmark" "$build/vunda" "$build/write_floor" \
  "$root/bench/convert.awk" "${SIZES:-1,50,200}" "${RUNS:-15}"
echo
"$build/reshaper_benchmark" --benchmark_min_time=2
