#!/usr/bin/env bash
# Installs what it lacks, builds vunda and converts copies of the sample
# listing in place, in each arrangement, then joins the pairs back. Shows,
# within 80 columns, every line of each result (marked + where vunda made
# it) and one wide record with its pair under a column ruler, each field
# under its label from the listing's header.
# JOBS sets the number of build jobs (default: the processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/progress.sh
source "$root/scripts/progress.sh"
"$root/scripts/prerequisites.sh" build
build_vunda() {
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" -j "$jobs" --target vunda >/dev/null
}
phase "building vunda in build" build_vunda
echo
vunda=$root/build/vunda
sample=$root/examples/survey.lst

# The record layout, as its table gives it: every column the demo shows
# follows from these.
layout() {
  sed -n "s/^ *\.$1 = \([0-9]*\),$/\1/p" "$root/src/reshape/record_layout.h"
}
key_width=$(layout key_width)
field_width=$(layout field_width)
fields=$(layout fields)
boundary=$(layout narrow_wide_boundary)
first_field=$((key_width + 2))
# A narrow line's fixed part: the letter, the key and half the fields.
narrow=$((1 + key_width + fields / 2 * field_width))
# A column ruler as wide as that: a dot a column, + at each fifth, the
# tens' digit at each tenth.
ruler=$(awk -v n="$narrow" 'BEGIN {
  for (c = 1; c <= n; c++)
    printf "%s", c % 10 == 0 ? (c / 10) % 10 : c % 5 == 0 ? "+" : "." }')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
tr -d '\r' <"$sample" >before.txt
header=$(grep '^\* bod' before.txt)
record=$(grep -m1 "^Q.\{$boundary\}" before.txt)  # the first wide record
key=${record:1:$key_width}

# Every line of a result, cut to fit, marked + when the input lacked it.
listing() {
  tr -d '\r' <"$1" | awk -v before=before.txt '
    BEGIN { while ((getline line < before) > 0) had[line] = 1 }
    { mark = ($0 in had) ? " " : "+"
      print mark " " (length($0) > 76 ? substr($0, 1, 73) "..." : $0) }'
}

# The lines of key $key in a result, a narrow line's fixed columns and the
# rest apart, under a ruler and the header's labels, each field named by
# the label of the wide record's column it came from.
pair() {
  local lines named
  lines=$(tr -d '\r' <"$1" | grep "^.$key")
  printf '       %s\n' "$ruler" "${header:0:$narrow}"
  while IFS= read -r line; do
    printf '  %-4s %s\n' "${line:0:1}:" "${line:0:$narrow}"
    if [ ${#line} -gt "$narrow" ]; then
      printf '       tail: %s\n' "${line:$narrow}"
    fi
    named=$(awk -v line="$line" -v record="$record" -v header="$header" \
      -v first="$first_field" -v width="$field_width" -v fields="$fields" '
      BEGIN {
        for (f = 0; f < fields; f++) {
          field = substr(line, first + width * f, width)
          if (field == "") break
          for (w = 0; w < fields; w++)
            if (substr(record, first + width * w, width) == field) {
              label = substr(header, first + width * w, width)
              gsub(/ /, "", label)
              out = out " " (w + 1) "=" label
            }
        }
        print out }')
    printf '       fields:%s\n' "$named"
  done <<<"$lines"
}

echo "== the sample, examples/survey.lst ($(wc -l <before.txt) lines)"
listing "$sample"
echo
echo "The wide record $key, columns 1-$narrow and $((narrow + 1)) on, under the header:"
printf '       %s\n' "$ruler" "${header:0:$narrow}" "${record:0:$narrow}"
printf '       %s\n' "${header:$narrow}" "${record:$narrow}"

cp "$sample" interleaved.lst
cp "$sample" block.lst
echo
echo "== vunda interleaved.lst   (in place: fields 1 3 5 above, 2 4 6 below)"
"$vunda" interleaved.lst
listing interleaved.lst
echo
pair interleaved.lst
echo
echo "== vunda block.lst /err    (in place: fields 1 2 3 above, 4 5 6 below)"
"$vunda" block.lst /err
pair block.lst
echo
echo "== vunda interleaved.lst back.lst   (into a named file: the pairs join again)"
"$vunda" interleaved.lst back.lst
# The round trip gives the sample back but for a narrow pair with ordinary
# lines between its two lines: the join wrote those lines before the
# joined line, and the split keeps the pair together, so the pair now
# comes after them. The words below say what expected.txt shows, and the
# demo fails where back.lst is not that.
moved=$(awk '
  function record(l) { return l ~ /^[QRqr]/ }
  function narrow(l) { return record(l) && length(l) < 78 }
  { line[NR] = $0 }
  END {
    for (i = 1; i <= NR; i++) {
      j = i + 1
      while (j <= NR && !record(line[j])) j++
      if (line[i] ~ /^[QR]/ && narrow(line[i]) && j > i + 1 && j <= NR &&
          narrow(line[j]) && substr(line[j], 1, 1) == tolower(substr(line[i], 1, 1)) &&
          substr(line[j], 2, 13) == substr(line[i], 2, 13)) {
        for (k = i + 1; k < j; k++) print line[k] > "expected.txt"
        print line[i] > "expected.txt"
        print line[j] > "expected.txt"
        moved++
        i = j
        continue
      }
      print line[i] > "expected.txt"
    }
    print moved + 0
  }' before.txt)
if ! tr -d '\r' <back.lst | cmp -s - expected.txt; then
  echo "demo: back.lst is not what the demo says it is" >&2
  exit 1
fi
if [ "$moved" = 0 ]; then
  echo "back.lst is byte for byte the sample"
else
  echo "back.lst is the sample but for the narrow pair that had an ordinary"
  echo "line between its two lines: the pair now comes after that line."
  tr -d '\r' <back.lst | diff before.txt - | cut -c1-78 || true
fi
