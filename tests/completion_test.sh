#!/usr/bin/env bash
# Checks the bash completion for vunda: file names for the input and the
# output, the options for a first word that begins with -, /err offered as
# the second argument, nothing after it.
#   tests/completion_test.sh COMPLETION_FILE
set -euo pipefail
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch -- survey.lst split.lst "my file.lst" --verbose.lst
mkdir sub
# What the completion asks of readline, noted rather than done: outside a
# completion readline has nothing to set.
compopt() { options+="$* "; }
# shellcheck source=/dev/null
source "$completion"

# What completing the last of the words offers, sorted, on one line, then
# the readline options it asked for, after a bar.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  options=
  _vunda
  [ ${#COMPREPLY[@]} = 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  printf '| %s' "$options"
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

check "input names" "survey.lst | -o filenames " vunda sur
check "the options, and a file named like one" \
  "--help --verbose.lst --version | -o filenames " vunda -
check "an option by its start" "--help | -o filenames " vunda --h
check "both inputs" "split.lst sub survey.lst | -o filenames " vunda s
check "output names" "split.lst sub survey.lst | -o filenames " \
  vunda survey.lst s
# readline shows what -o filenames offers without its directory part, so
# /err would show as "err": with /err among them, names come as words.
check "/err as the second" "/err | " vunda survey.lst /er
check "/err and the files" \
  "--verbose.lst /err my\\ file.lst split.lst sub/ survey.lst | " \
  vunda survey.lst ""
check "nothing after the second" "| " vunda survey.lst split.lst s
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
