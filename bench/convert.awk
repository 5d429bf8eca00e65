# The same conversion as vunda, in awk, for listings whose lines all end in
# CR LF (no lone CR, no Ctrl-Z): the benchmark's baseline of what a user
# would otherwise write, and a peer written apart from vunda's own code.
# The benchmark that runs it gives it the record layout: the key's width
# (key), a field's (field), the number of fields (fields), the narrow/wide
# boundary (boundary), and the fields of the split's upper and lower lines
# in order (upper_fields, lower_fields, separated by spaces). Run with
# LC_ALL=C.
BEGIN {
  RS = "\r\n"; ORS = "\r\n"; has_pending = 0
  slots = split(upper_fields, upper_field, " ")
  split(lower_fields, lower_field, " ")
  first_field = key + 2
  tail = first_field + fields * field
  narrow_tail = first_field + slots * field
}

function line_class(line,   n, c) {
  n = length(line)
  if (n == 0) return "ordinary"
  c = substr(line, 1, 1)
  if ((c == "Q" || c == "R") && n > boundary) return "wide"
  if ((c == "Q" || c == "R" || c == "q" || c == "r") && n < boundary)
    return "narrow"
  return "ordinary"
}
function upper(c) { return c == "q" ? "Q" : c == "r" ? "R" : c }
function lower(c) { return c == "Q" ? "q" : c == "R" ? "r" : c }
# Field `n` of `line`, or a narrow line's slot `n`: the same columns.
function field_of(line, n) {
  return substr(line, first_field + (n - 1) * field, field)
}
function join(u, l,   out, s) {
  out = substr(u, 1, 1 + key)
  for (s = 1; s <= slots; s++) out = out field_of(u, s) field_of(l, s)
  return out substr(u, narrow_tail)
}

{
  kind = line_class($0)
  if (kind == "wide") {
    if (has_pending) { print pending; has_pending = 0 }
    up = substr($0, 1, 1 + key)
    down = lower(substr($0, 1, 1)) substr($0, 2, key)
    for (s = 1; s <= slots; s++) {
      up = up field_of($0, upper_field[s])
      down = down field_of($0, lower_field[s])
    }
    print up substr($0, tail)
    print down
  } else if (kind == "narrow") {
    c = substr($0, 1, 1); p = substr(pending, 1, 1)
    if (has_pending && (upper(c) == p || upper(p) == c) &&
        substr(pending, 2, key) == substr($0, 2, key)) {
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
