#!/usr/bin/env bash
# Compares the working tree's vunda with the one built from git revision
# REV (default HEAD), in alternating pairs of runs on a generated listing
# (SIZE in MB, default 50; PAIRS, default 40), or on the listing at
# LISTING: how a change moves the wall, CPU and user time, beyond what the
# machine drifts meanwhile.
#   scripts/compare.sh HEAD~1
#   SIZE=1024 PAIRS=12 scripts/compare.sh main
#   LISTING=/var/tmp/mine.lst scripts/compare.sh HEAD~1
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-HEAD}
# A listing is named by its full path, which the comparison tells from a size.
listing=${SIZE:-50}
if [[ -n ${LISTING:-} ]]; then
  [[ -f $LISTING ]] || { echo "compare.sh: no listing at $LISTING" >&2; exit 2; }
  listing=$(readlink -f "$LISTING")
fi
build=$("$root/scripts/build_bench.sh")
old=$(mktemp -d /var/tmp/vunda-old-XXXXXX)
trap 'git -C "$root" worktree remove --force "$old/tree" 2>/dev/null; rm -rf "$old"' EXIT
git -C "$root" worktree add --detach --quiet "$old/tree" "$rev"
cmake -S "$old/tree" -B "$old/build" -DCMAKE_BUILD_TYPE=Release \
  -DVUNDA_TESTS=OFF >/dev/null
cmake --build "$old/build" -j "$(nproc)" --target vunda >/dev/null
echo "OLD is $(git -C "$root" rev-parse --short "$rev"), NEW the working tree"
"$build/vunda_compare" "$old/build/vunda" "$build/vunda" "$listing" \
  "${PAIRS:-40}"
