#!/usr/bin/env bash
# Runs the Windows vunda.exe under Wine over the file cases, each against
# what the native build gives for the same input, then the check of what
# the temp file promises other processes (windows_temp_file_check.exe) and
# of a run without a console window (windows_no_window_check.exe).
#   tests/wine_runs.sh VUNDA_EXE NATIVE_VUNDA SAMPLE_LISTING TEMP_FILE_CHECK \
#     NO_WINDOW_CHECK
set -euo pipefail
exe=$1
native=$2
sample=$3
temp_file_check=$4
no_window_check=$5
wine=$(command -v wine)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# Wine takes names and command lines in the locale's character set: a
# UTF-8 one, whatever the caller's, so that the non-ASCII names tested
# reach their files as written.
export LC_ALL=C.UTF-8
"$wine" wineboot --init >/dev/null 2>&1 || true
if ! timeout 120 "$wine" cmd /c exit 0 >/dev/null 2>&1; then
  echo "Wine cannot start programs on this machine: vunda.exe not run"
  exit 0
fi
cd "$work"

passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}
status_of() {
  local status=0
  "$wine" "$exe" "$@" </dev/null >stdout.txt 2>stderr.txt || status=$?
  echo "$status"
}
expected_from_native() {  # FILE ARGS...: what the native build makes of it
  local file=$1
  shift
  cp "$sample" "native_$file"
  "$native" "native_$file" "$@"
}

cp "$sample" in_place.lst
expected_from_native in_place.lst
check "in place" test "$(status_of in_place.lst)" = 0
check "in place: converted" cmp -s in_place.lst native_in_place.lst
check "in place: no vunda.tmp left" test ! -e vunda.tmp

cp "$sample" block.lst
expected_from_native block.lst /err
check "/err" test "$(status_of block.lst /err)" = 0
check "/err: Block arrangement" cmp -s block.lst native_block.lst

cp "$sample" named.lst
check "named output" test "$(status_of named.lst out.lst)" = 0
check "named output: converted" cmp -s out.lst native_in_place.lst
check "named output: input untouched" cmp -s named.lst "$sample"

cp "$sample" "žluťoučký kůň.lst"
check "non-ANSI name" test "$(status_of "žluťoučký kůň.lst")" = 0
check "non-ANSI name: converted" \
  cmp -s "žluťoučký kůň.lst" native_in_place.lst

cp "$sample" same.lst
check "input named again as output" test "$(status_of same.lst .\\same.lst)" = 0
check "input named again: converted in place" \
  cmp -s same.lst native_in_place.lst

cp "$sample" CaSe.lst
check "input named again in other letter case" \
  test "$(status_of CaSe.lst case.LST)" = 0
check "other letter case: converted in place" cmp -s CaSe.lst native_in_place.lst

# Every way of writing a path reaches the same file, and the run tells it
# for its own input: the device namespace (\\.\Z:\...) and the long-path
# prefix written with forward slashes (//?/Z:/...).
winpath=$("$wine" winepath -w "$work" 2>/dev/null | tr -d '\r')
cp "$sample" device_form.lst
check "input named again in the device namespace" \
  test "$(status_of device_form.lst "\\\\.\\$winpath\\device_form.lst")" = 0
check "device namespace: converted in place" \
  cmp -s device_form.lst native_in_place.lst
cp "$sample" slashes.lst
check "a long-path prefix written with forward slashes" \
  test "$(status_of "//?/${winpath//\\//}/slashes.lst")" = 0
check "forward slashes: converted in place" cmp -s slashes.lst native_in_place.lst

attributes_of() { "$wine" cmd /c attrib "$1" 2>/dev/null | cut -c1-10; }
cp "$sample" hidden_out.lst
"$wine" cmd /c attrib +h hidden_out.lst >/dev/null 2>&1
check "hidden existing output" test "$(status_of named.lst hidden_out.lst)" = 0
check "hidden existing output: emptied and rewritten" \
  cmp -s hidden_out.lst native_in_place.lst
for attribute in R H; do
  cp "$sample" "attribute_$attribute.lst"
  "$wine" cmd /c attrib "+$attribute" "attribute_$attribute.lst" >/dev/null 2>&1
  check "input with attribute $attribute: converted in place" \
    test "$(status_of "attribute_$attribute.lst")" = 0
  check "input with attribute $attribute: converted" \
    cmp -s "attribute_$attribute.lst" native_in_place.lst
  check "input with attribute $attribute: keeps it" \
    grep -q "$attribute" <<<"$(attributes_of "attribute_$attribute.lst")"
done

deep=$(printf 'very_long_directory_name_%02d/' $(seq 1 12))
mkdir -p "$deep"
cp "$sample" "${deep}long.lst"
check "path beyond MAX_PATH: in place" \
  test "$(status_of "${deep//\//\\}long.lst")" = 0
check "path beyond MAX_PATH: converted" \
  cmp -s "${deep}long.lst" native_in_place.lst
check "path beyond MAX_PATH: into a named file" \
  test "$(status_of named.lst "${deep//\//\\}out.lst")" = 0
check "path beyond MAX_PATH: named file converted" \
  cmp -s "${deep}out.lst" native_in_place.lst

# A name of a file's stream reaches another file than it says: refused.
check "stream as output: status 1" test "$(status_of named.lst keep.txt:s)" = 1
check "stream as output: nothing created" test ! -e keep.txt
check "stream as output: the reason names it" \
  grep -q "^vunda: cannot create output 'keep.txt:s': " stderr.txt
check "stream as input: status 1" test "$(status_of named.lst:s)" = 1
check "stream as input: the file untouched" cmp -s named.lst "$sample"

cp "$sample" vunda.tmp
check "vunda.tmp as input: status 1" test "$(status_of vunda.tmp)" = 1
check "vunda.tmp as input: unchanged" cmp -s vunda.tmp "$sample"
rm vunda.tmp

: >empty.lst
check "empty input" test "$(status_of empty.lst)" = 0
check "empty input: stays empty" test ! -s empty.lst

check "missing input: status 1" test "$(status_of missing.lst)" = 1
check "missing input: nothing created" test ! -e vunda.tmp
check "missing input: the reason first, in the system's words" \
  grep -q "^vunda: cannot open input 'missing.lst': [A-Z]" stderr.txt
check "missing input: the reason in a file ends in CR LF" \
  grep -q "$(printf '\r')\$" stderr.txt
status_of "žluťoučký.lst" >/dev/null
check "a non-ANSI name in the reason: UTF-8 throughout" \
  sh -c "grep -q \"'žluťoučký.lst': \" stderr.txt && iconv -f UTF-8 -t UTF-8 stderr.txt >/dev/null"
check "three names are refused" test "$(status_of named.lst out.lst third.lst)" = 1
check "three names: nothing written" test ! -e third.lst
check "--help speaks Windows" test "$(status_of --help)" = 0
check "--help: Ctrl-Break and Windows error numbers" \
  grep -q "Ctrl-Break lets the run finish" stdout.txt
check "--help: no Linux keys or errno" sh -c '! grep -q "errno\|Ctrl-\\\\" stdout.txt'
check "--help in a file: every line ends in CR LF" \
  sh -c '! grep -qv "$(printf "\r")\$" stdout.txt'
check "uncreatable output: status 1" \
  test "$(status_of named.lst 'none\out.lst')" = 1

check "full disk: status 101" test "$(status_of named.lst 'Z:\dev\full')" = 101
check "full disk: the report" \
  test "$(cat stdout.txt)" = "$(printf 'Runtime error 101 at 0002:0002.\r')"

# Runs at once in one directory wait for each other's vunda.tmp.
pids=()
for i in 1 2 3 4; do
  cp "$sample" "together_$i.lst"
  "$wine" "$exe" "together_$i.lst" </dev/null >/dev/null 2>&1 &
  pids+=($!)
done
all_ended=true
for pid in "${pids[@]}"; do wait "$pid" || all_ended=false; done
check "four runs at once: all complete" $all_ended
for i in 1 2 3 4; do
  check "four runs at once: file $i converted exactly" \
    cmp -s "together_$i.lst" native_in_place.lst
done

# Runs a check program in a folder of its own and counts its lines.
run_check() {  # NAME PROGRAM ARGS...
  local name=$1 status=0
  shift
  mkdir "$name"
  (cd "$name" && "$wine" "$@" </dev/null >../"$name.txt" 2>&1) || status=$?
  cat "$name.txt"
  passed=$((passed + $(grep -c '^ok:' "$name.txt" || true)))
  failed=$((failed + $(grep -c '^FAILED:' "$name.txt" || true)))
  check "$name: status 0" test "$status" = 0
}
run_check temp_file_check "$temp_file_check"
run_check no_window_check "$no_window_check" "$exe"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
