# The same conversion as vunda, in awk, for listings whose lines all end in
# CR LF (no lone CR, no Ctrl-Z): the benchmark's baseline of what a user
# would otherwise write, and a peer written apart from vunda's own code.
# It encodes the listings' layout itself: letter in column 1, a 13-byte
# key, six 14-byte fields from column 15 to 98, the tail from column 99,
# narrow lines under 78 bytes and wide ones over, Interleaved fields
# 1 3 5 / 2 4 6 and Block 1 2 3 / 4 5 6. Run with LC_ALL=C; -v block=1
# for the Block split.
BEGIN { RS = "\r\n"; ORS = "\r\n"; has_pending = 0 }

function line_class(line,   n, c) {
  n = length(line)
  if (n == 0) return "ordinary"
  c = substr(line, 1, 1)
  if ((c == "Q" || c == "R") && n > 78) return "wide"
  if ((c == "Q" || c == "R" || c == "q" || c == "r") && n < 78) return "narrow"
  return "ordinary"
}
function upper(c) { return c == "q" ? "Q" : c == "r" ? "R" : c }
function lower(c) { return c == "Q" ? "q" : c == "R" ? "r" : c }
function join(u, l) {
  return substr(u, 1, 28) substr(l, 15, 14) substr(u, 29, 14) \
         substr(l, 29, 14) substr(u, 43, 14) substr(l, 43, 14) substr(u, 57)
}

{
  kind = line_class($0)
  if (kind == "wide") {
    if (has_pending) { print pending; has_pending = 0 }
    letter = lower(substr($0, 1, 1))
    if (block) {
      print substr($0, 1, 56) substr($0, 99)
      print letter substr($0, 2, 13) substr($0, 57, 42)
    } else {
      print substr($0, 1, 28) substr($0, 43, 14) substr($0, 71, 14) substr($0, 99)
      print letter substr($0, 2, 13) substr($0, 29, 14) substr($0, 57, 14) \
            substr($0, 85, 14)
    }
  } else if (kind == "narrow") {
    c = substr($0, 1, 1); p = substr(pending, 1, 1)
    if (has_pending && (upper(c) == p || upper(p) == c) &&
        substr(pending, 2, 13) == substr($0, 2, 13)) {
      if (upper(p) == c) print join($0, pending); else print join(pending, $0)
      has_pending = 0
    } else {
      if (has_pending) print pending
      pending = $0; has_pending = 1
    }
  } else {
    print
  }
}

END { if (has_pending) print pending }
