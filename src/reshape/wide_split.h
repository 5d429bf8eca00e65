#ifndef VUNDA_RESHAPE_WIDE_SPLIT_H_
#define VUNDA_RESHAPE_WIDE_SPLIT_H_

#include <cstddef>
#include <string_view>
#include <utility>

#include "reshape/line_class.h"
#include "reshape/output_line.h"
#include "reshape/record_layout.h"

namespace vunda {

// Splits a wide record line under arrangement `kArrangement` of the
// layout: see SplitWide.
template <std::size_t kArrangement, typename Out>
[[gnu::always_inline]] inline void SplitWideAs(std::string_view wide,
                                               Out& out) {
  constexpr const RecordLayout& kLayout = kRecordLayout;
  const bool whole = wide.size() >= kLayout.FixedBytes();
  PutPieces<UpperOfSplit(kLayout, kArrangement)>(out, wide, whole);
  out.Bytes(ColumnsFrom(wide, kLayout.TailFirst()));
  out.EndLine();
  out.template Fixed<1>(LowerOfUpper(wide.front()));
  PutPieces<LowerOfSplit(kLayout, kArrangement)>(out, wide, whole);
  out.EndLine();
}

template <typename Out, std::size_t... kRow>
[[gnu::always_inline]] inline void SplitWideAsRow(
    std::string_view wide, std::size_t arrangement, Out& out,
    std::index_sequence<kRow...>) {
  ((arrangement == kRow ? SplitWideAs<kRow>(wide, out) : void()), ...);
}

// Splits a wide record line into its narrow pair, handed to `out` as two
// lines, upper then lower, in pieces of `wide`: the upper line keeps the
// letter, the key, the arrangement's upper fields and the tail; the lower
// line gets the lower-case letter, the key and the other fields. A wide
// line shorter than the record's fixed columns gives short or empty
// pieces.
template <typename Out>
[[gnu::always_inline]] inline void SplitWide(std::string_view wide,
                                             std::size_t arrangement,
                                             Out& out) {
  SplitWideAsRow(wide, arrangement, out,
                 std::make_index_sequence<kRecordLayout.arrangements>{});
}

}  // namespace vunda

#endif  // VUNDA_RESHAPE_WIDE_SPLIT_H_
