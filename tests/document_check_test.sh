#!/usr/bin/env bash
# Checks the configure's check of the users' texts against the version and
# the record layout (cmake/document_check.cmake): the texts as they are
# pass, and each text broken in turn fails the check, which names it.
#   tests/document_check_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of the texts the check reads, and of the layout's table.
fresh_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/doc" "$work/tree/src/reshape"
  cp "$source/README.md" "$source/HACKING.md" "$work/tree/"
  cp "$source"/doc/* "$work/tree/doc/"
  cp "$source/src/reshape/record_layout.h" "$work/tree/src/reshape/"
}
document_check() {
  cmake -DVUNDA_DOCUMENTS_DIR="$work/tree" -DVUNDA_VERSION="$version" \
    -P "$source/cmake/document_check.cmake" 2>&1
}

passed=0
failed=0
report() {
  if [ "$1" = ok ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
  echo "$1: $2"
}

fresh_tree
if told=$(document_check); then
  report ok "the texts as they are"
else
  report FAILED "the texts as they are: $told"
fi

# Each case: the file broken, the sed script that breaks it, and the files
# the check must name then.
while IFS='|' read -r file script named; do
  fresh_tree
  sed -i "$script" "$work/tree/$file"
  if cmp -s "$source/$file" "$work/tree/$file"; then
    report FAILED "$file: '$script' changed nothing"
    continue
  fi
  if told=$(document_check); then
    report FAILED "$file: '$script' passed the check"
    continue
  fi
  missing=
  for name in $named; do
    grep -qF "$name " <<<"$told" || missing="$missing $name"
  done
  if [ -z "$missing" ]; then
    report ok "$file: '$script' fails, naming $named"
  else
    report FAILED "$file: '$script' does not name$missing: $told"
  fi
done <<EOF_CASES
README.md|s/vunda-$version-windows/vunda-9.9.9-windows/|README.md
doc/changelog|1s/($version)/(9.9.9)/|doc/changelog
doc/vunda.1|s/^85\\\\(en98/85\\\\(en99/|doc/vunda.1
doc/vunda-windows.txt|s/ 2-14      13 / 2-15      13 /|doc/vunda-windows.txt
README.md|s/79 bytes or more/80 bytes or more/|README.md
doc/README-windows.txt|s/under 78 bytes/under 77 bytes/|doc/README-windows.txt
src/reshape/record_layout.h|s/\\.field_width = 14/.field_width = 15/|README.md doc/README-windows.txt doc/vunda.1 doc/vunda-windows.txt
src/reshape/record_layout.h|s/\\.narrow_wide_boundary = 78/.narrow_wide_boundary = 79/|README.md doc/README-windows.txt doc/vunda.1 doc/vunda-windows.txt
EOF_CASES
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
