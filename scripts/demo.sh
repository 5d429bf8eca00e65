#!/usr/bin/env bash
# Builds vunda and converts copies of the sample listing, once in place in
# each arrangement and once into a named file, showing before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/prerequisites.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)" >/dev/null
vunda=$root/build/vunda

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/examples/survey.lst" interleaved.lst
cp "$root/examples/survey.lst" block.lst

show() { tr -d '\r' <"$1"; echo; }

echo "== before: examples/survey.lst"
show interleaved.lst
echo "== vunda interleaved.lst   (in place, fields 1 3 5 / 2 4 6)"
"$vunda" interleaved.lst
show interleaved.lst
echo "== vunda block.lst /err    (in place, fields 1 2 3 / 4 5 6)"
"$vunda" block.lst /err
show block.lst
echo "== vunda interleaved.lst back.lst   (into a named file: joins the pairs again)"
"$vunda" interleaved.lst back.lst
show back.lst
# The second run turns every record back, but an ordinary line that stood
# between the two lines of a narrow pair was written before their joined
# line, so it now comes before the split pair: the one change left.
if cmp -s back.lst "$root/examples/survey.lst"; then
  echo "back.lst is byte for byte the original listing"
else
  echo "back.lst is the original listing but for ordinary lines that stood"
  echo "between the two lines of a narrow pair; they now come before the pair:"
  diff <(tr -d '\r' <"$root/examples/survey.lst") <(tr -d '\r' <back.lst) || true
fi
