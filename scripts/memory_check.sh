#!/usr/bin/env bash
# The short form of the benchmark's memory check: builds vunda as it is
# released (with the benchmarks, in build-bench/) and fails when its peak
# memory on a 50 MB line exceeds that on 50 MB of short lines by more
# than a fixed allowance, which a line held whole would.
#   scripts/memory_check.sh [MEGABYTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/build_bench.sh")
"$build/vunda_memory_check" "$build/vunda" "${1:-50}"
