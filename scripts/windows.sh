#!/usr/bin/env bash
# Cross-compiles the single static vunda.exe for 64-bit Windows with
# MinGW-w64 into build-windows/, then, where Wine is installed, runs it
# over the end-to-end file cases (tests/wine_runs.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
cmake -S "$root" -B "$root/build-windows" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DVUNDA_TESTS=OFF -DVUNDA_WERROR=ON >/dev/null
cmake --build "$root/build-windows" -j "$jobs" >/dev/null
echo "built $root/build-windows/vunda.exe"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$jobs" --target vunda >/dev/null
if command -v wine >/dev/null; then
  "$root/tests/wine_runs.sh" "$root/build-windows/vunda.exe" \
    "$root/build/vunda" "$root/examples/survey.lst"
else
  echo "Wine is not installed: vunda.exe built, not run"
fi
