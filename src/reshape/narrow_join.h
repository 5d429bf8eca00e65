#ifndef VUNDA_RESHAPE_NARROW_JOIN_H_
#define VUNDA_RESHAPE_NARROW_JOIN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "reshape/line_class.h"
#include "reshape/output_line.h"
#include "reshape/record_layout.h"

namespace vunda {

// Whether two keys held whole, `kWidth` bytes, are the same bytes. A key
// of 9 to 16 bytes is compared as two words that overlap, without a call:
// the pair test runs for every narrow line, and a general memcmp's set-up
// costs more than these few bytes.
template <std::size_t kWidth>
inline bool SameWholeKeys(const char* a, const char* b) {
  if constexpr (kWidth > 8 && kWidth <= 16) {
    std::uint64_t a_head, a_tail, b_head, b_tail;
    std::memcpy(&a_head, a, 8);
    std::memcpy(&a_tail, a + kWidth - 8, 8);
    std::memcpy(&b_head, b, 8);
    std::memcpy(&b_tail, b + kWidth - 8, 8);
    return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
  } else {
    return std::memcmp(a, b, kWidth) == 0;
  }
}

// True when, in a pair, the current line is the upper one: its letter is
// the upper-cased letter of the pending line. This makes the later of two
// upper-case lines the upper line.
inline bool CurrentIsUpper(std::string_view pending, std::string_view current) {
  return UpperOfLower(pending.front()) == current.front();
}

// True when the pending narrow line and the current one form a pair: their
// letters pair ("Q" with "q" or "Q", "R" with "r" or "R", in either order,
// but never two lower-case letters) and their keys are the same bytes.
inline bool NarrowLinesPair(std::string_view pending,
                            std::string_view current) {
  const char p = pending.front();
  const char c = current.front();
  const bool letters_pair = UpperOfLower(c) == p || UpperOfLower(p) == c;
  if (!letters_pair)
    return false;
  constexpr ColumnRange kKey = kRecordLayout.Key();
  if (pending.size() >= kKey.last && current.size() >= kKey.last)
    return SameWholeKeys<kKey.width()>(pending.data() + kKey.first - 1,
                                       current.data() + kKey.first - 1);
  return Columns(pending, kKey) == Columns(current, kKey);
}

template <typename Out, std::size_t... kSlot>
[[gnu::always_inline]] inline void JoinLaterSlots(
    std::string_view upper, std::string_view lower, bool whole_upper,
    bool whole_lower, Out& out, std::index_sequence<kSlot...>) {
  ((PutColumns<kRecordLayout.Field(kSlot + 2)>(out, upper, whole_upper),
    PutColumns<kRecordLayout.Field(kSlot + 2)>(out, lower, whole_lower)),
   ...);
}

// Joins a narrow pair into one wide line, handed to `out` in pieces of
// both: the upper line's letter, key and first slot, the lower line's
// first slot, and so on by turns, then the upper line's tail. The lower
// line's letter, key and columns past its slots are dropped.
template <typename Out>
[[gnu::always_inline]] inline void JoinNarrow(std::string_view upper,
                                              std::string_view lower,
                                              Out& out) {
  constexpr const RecordLayout& kLayout = kRecordLayout;
  constexpr std::size_t kSlotsEnd = kLayout.NarrowTailFirst() - 1;
  const bool whole_upper = upper.size() >= kSlotsEnd;
  const bool whole_lower = lower.size() >= kSlotsEnd;
  PutColumns<ColumnRange{1, kLayout.Field(1).last}>(out, upper, whole_upper);
  PutColumns<kLayout.Field(1)>(out, lower, whole_lower);
  JoinLaterSlots(upper, lower, whole_upper, whole_lower, out,
                 std::make_index_sequence<kLayout.slots() - 1>{});
  out.Bytes(ColumnsFrom(upper, kLayout.NarrowTailFirst()));
  out.EndLine();
}

}  // namespace vunda

#endif  // VUNDA_RESHAPE_NARROW_JOIN_H_
