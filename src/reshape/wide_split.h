#ifndef VUNDA_RESHAPE_WIDE_SPLIT_H_
#define VUNDA_RESHAPE_WIDE_SPLIT_H_

#include <string_view>

#include "reshape/line_class.h"
#include "reshape/output_line.h"
#include "reshape/record_layout.h"
#include "reshape/split_arrangement.h"

namespace vunda {

// Splits a wide record line into its narrow pair, handed to `out` as two
// lines, upper then lower, in pieces of `wide`. The upper line keeps the
// letter, the key, three fields and the tail; the lower line gets the
// lower-case letter, the key and the other three fields. A wide line
// shorter than 98 bytes gives short or empty pieces.
template <LineOutput Out>
[[gnu::always_inline]] inline void SplitWide(std::string_view wide,
                                             SplitArrangement arrangement,
                                             Out& out) {
  const bool whole = wide.size() >= kField6.last;
  const bool interleaved = arrangement == SplitArrangement::Interleaved;
  if (interleaved) {
    PutColumns<kLetterKeyField1>(out, wide, whole);
    PutColumns<kField3>(out, wide, whole);
    PutColumns<kField5>(out, wide, whole);
  } else {
    PutColumns<kLetterKeyFields123>(out, wide, whole);
  }
  out.Bytes(ColumnsFrom(wide, kTailFirst));
  out.EndLine();
  out.template Fixed<1>(LowerOfUpper(wide.front()));
  PutColumns<kKey>(out, wide, whole);
  if (interleaved) {
    PutColumns<kField2>(out, wide, whole);
    PutColumns<kField4>(out, wide, whole);
    PutColumns<kField6>(out, wide, whole);
  } else {
    PutColumns<kFields456>(out, wide, whole);
  }
  out.EndLine();
}

}  // namespace vunda

#endif  // VUNDA_RESHAPE_WIDE_SPLIT_H_
