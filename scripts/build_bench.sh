#!/usr/bin/env bash
# Installs what the benchmarks need, builds them as vunda is released
# (build-bench/), and prints that directory, for scripts/bench.sh and
# scripts/compare.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/prerequisites.sh" bench >&2
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVUNDA_BENCH=ON \
  -DVUNDA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
echo "$build"
