#!/usr/bin/env bash
# Checks the bash completion for vunda: file names for the input and the
# output, /err offered as the second argument, nothing after it.
#   tests/completion_test.sh COMPLETION_FILE
set -euo pipefail
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch survey.lst split.lst
# shellcheck source=/dev/null
source "$completion"

# What completing the last of the words offers, sorted, on one line.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _vunda
  [ ${#COMPREPLY[@]} = 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

passed=0
failed=0
check() {
  local what=$1 expected=$2
  shift 2
  local got
  got=$(offered "$@")
  if [ "$got" = "$expected" ]; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAILED: $what: offered '$got', expected '$expected'"
    failed=$((failed + 1))
  fi
}

check "input names" "survey.lst " vunda su
check "both inputs" "split.lst survey.lst " vunda s
check "output names" "split.lst survey.lst " vunda survey.lst s
check "/err as the second" "/err " vunda survey.lst /er
check "nothing after the second" "" vunda survey.lst split.lst s
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
