#!/usr/bin/env bash
# Cross-compiles the single static vunda.exe for 64-bit Windows with
# MinGW-w64 into build-windows/, packages it for Windows users as a zip
# (vunda.exe, the README and the manual page as plain text), then, where
# Wine is installed, unpacks the zip and runs the vunda.exe from it over
# the end-to-end file cases (tests/wine_runs.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/prerequisites.sh" windows
jobs=$(nproc)
build=$root/build-windows
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DVUNDA_TESTS=OFF -DVUNDA_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
echo "built $build/vunda.exe"

version=$(sed -n 's/^project(vunda VERSION \([0-9.]*\).*/\1/p' \
  "$root/CMakeLists.txt")
package=$build/vunda-$version-windows-x86_64.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/stage" "$work/unpacked"
cp "$build/vunda.exe" "$work/stage/"
# Text files with the line ends Windows editors expect: the README for
# Windows users, the manual in Windows terms, and the licence.
sed 's/$/\r/' "$root/doc/README-windows.txt" >"$work/stage/README.txt"
sed 's/$/\r/' "$root/doc/vunda-windows.txt" >"$work/stage/vunda.txt"
sed 's/$/\r/' "$root/LICENSE" >"$work/stage/LICENSE.txt"
for text in README.txt vunda.txt LICENSE.txt; do
  if awk '{ sub(/\r$/, "") } length > 80 { found = 1 } END { exit !found }' \
      "$work/stage/$text"; then
    echo "$text has lines over 80 columns"; exit 1
  fi
done
# The manual speaks Windows: none of the Linux build's keys, numbers,
# commands or file modes.
if grep -Eq 'SIGQUIT|Ctrl-\\|errno|setsid|/dev/stdin|0600|sed -i' \
    "$work/stage/vunda.txt"; then
  echo "vunda.txt speaks Linux"; exit 1
fi
grep -q "Columns.*Width.*Content" "$work/stage/vunda.txt"
rm -f "$package"
(cd "$work/stage" && cmake -E tar cf "$package" --format=zip \
  vunda.exe README.txt vunda.txt LICENSE.txt)
echo "packaged $package"
(cd "$work/unpacked" && cmake -E tar xf "$package")
for file in vunda.exe README.txt vunda.txt LICENSE.txt; do
  [ -s "$work/unpacked/$file" ] || { echo "$file missing from $package"; exit 1; }
done
grep -q "VUNDA" "$work/unpacked/vunda.txt"
if x86_64-w64-mingw32-objdump -h "$work/unpacked/vunda.exe" | grep -q debug_info; then
  echo "vunda.exe is not stripped"; exit 1
fi
x86_64-w64-mingw32-objdump -h "$work/unpacked/vunda.exe" | grep -q '\.rsrc'
echo "vunda.exe: $(stat -c %s "$work/unpacked/vunda.exe") bytes, stripped, with a version resource"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$jobs" --target vunda >/dev/null
if command -v wine >/dev/null; then
  "$root/tests/wine_runs.sh" "$work/unpacked/vunda.exe" \
    "$root/build/vunda" "$root/examples/survey.lst" \
    "$build/windows_temp_file_check.exe" "$build/windows_no_window_check.exe"
else
  echo "Wine is not installed: vunda.exe built and packaged, not run"
fi
