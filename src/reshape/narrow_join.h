#ifndef VUNDA_RESHAPE_NARROW_JOIN_H_
#define VUNDA_RESHAPE_NARROW_JOIN_H_

#include <string_view>

#include "reshape/output_line.h"
#include "reshape/record_layout.h"

namespace vunda {

// True when the pending narrow line and the current one form a pair: their
// letters pair ("Q" with "q" or "Q", "R" with "r" or "R", in either order,
// but never two lower-case letters) and their keys are the same bytes.
bool NarrowLinesPair(std::string_view pending, std::string_view current);

// True when, in a pair, the current line is the upper one: its letter is
// the upper-cased letter of the pending line. This makes the later of two
// upper-case lines the upper line.
bool CurrentIsUpper(std::string_view pending, std::string_view current);

// Joins a narrow pair into one wide line, handed to `out` in pieces of
// both: the upper line's letter, key and fields alternate with the lower
// line's fields, then the upper line's tail. The lower line's letter, key
// and columns past 56 are dropped.
template <LineOutput Out>
[[gnu::always_inline]] inline void JoinNarrow(std::string_view upper,
                                              std::string_view lower,
                                              Out& out) {
  const bool whole_upper = upper.size() >= kField3.last;
  const bool whole_lower = lower.size() >= kField3.last;
  PutColumns<kLetterKeyField1>(out, upper, whole_upper);
  PutColumns<kField1>(out, lower, whole_lower);
  PutColumns<kField2>(out, upper, whole_upper);
  PutColumns<kField2>(out, lower, whole_lower);
  PutColumns<kField3>(out, upper, whole_upper);
  PutColumns<kField3>(out, lower, whole_lower);
  out.Bytes(ColumnsFrom(upper, kNarrowTailFirst));
  out.EndLine();
}

}  // namespace vunda

#endif  // VUNDA_RESHAPE_NARROW_JOIN_H_
