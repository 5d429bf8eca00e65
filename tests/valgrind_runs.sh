#!/usr/bin/env bash
# Runs the built vunda under valgrind over a few whole runs: in place in
# both arrangements, into a named file, the failure notice and the I/O
# stop. Fails on any memory error or leak, or on a wrong exit status.
#   tests/valgrind_runs.sh VUNDA SAMPLE_LISTING
set -euo pipefail
vunda=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
check() {
  local expected=$1
  shift
  local status=0
  setsid valgrind --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --log-file=valgrind.log \
    "$vunda" "$@" </dev/null >stdout.txt 2>stderr.txt || status=$?
  if [ "$status" != "$expected" ] ||
     ! grep -q "ERROR SUMMARY: 0 errors" valgrind.log; then
    echo "FAILED: vunda $* (status $status, expected $expected)"
    cat valgrind.log
    failures=$((failures + 1))
  else
    echo "ok: vunda $* (status $status, no valgrind errors)"
  fi
}

cp "$sample" a.lst
check 0 a.lst
check 0 a.lst /err
check 0 a.lst b.lst
check 1 missing.lst
check 101 a.lst /dev/full
echo "$((5 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
