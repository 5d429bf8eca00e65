#include "reshape/record_reshaper.h"

namespace vunda {

// One row of the layout's arrangements for each SplitArrangement.
static_assert(kRecordLayout.arrangements ==
              static_cast<std::size_t>(SplitArrangement::Block) + 1);

RecordReshaper::LongLineStart RecordReshaper::StartLongLine(
    std::string_view head) {
  released_.Clear();
  long_split_.Clear();
  long_line_is_wide_ = ClassifyLine(head) == LineClass::Wide;
  if (!long_line_is_wide_) {
    PutWholeLine(long_split_, head);
    return {released_, long_split_[0]};
  }
  if (auto pending = ReleasePending())
    PutWholeLine(released_, *pending);
  // The lower line takes nothing past the fixed columns, which the head
  // holds; it is kept, since it is written after the head has gone.
  SplitWide(head, arrangement_, long_split_);
  long_lower_.clear();
  long_split_[1].AppendTo(&long_lower_);
  return {released_, long_split_[0]};
}

std::optional<std::string_view> RecordReshaper::EndLongLine() {
  if (!long_line_is_wide_)
    return std::nullopt;
  long_line_is_wide_ = false;
  return std::string_view(long_lower_);
}

}  // namespace vunda
