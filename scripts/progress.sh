# Sourced by the scripts: phases that say when they start and end, with
# their time, and long commands whose output shows as a line every few
# seconds. JOBS sets how many jobs builds and tests run at once.
jobs=${JOBS:-$(nproc)}

# Runs "$@" as the phase `what`: a line as it starts, and one as it ends.
phase() {
  local what=$1 started=$SECONDS
  shift
  echo "== $what"
  "$@"
  echo "== $what: done in $((SECONDS - started))s"
}

# Passes the lines of standard input through to `log`, and shows the
# newest of them every `every` seconds (default 5), so that a long step
# shows how far it has come without printing all it says.
every_few_seconds() {
  local log=$1 every=${2:-5} shown=$SECONDS line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [ $((SECONDS - shown)) -ge "$every" ]; then
      printf '   %s\n' "${line:0:76}"
      shown=$SECONDS
    fi
  done
}
