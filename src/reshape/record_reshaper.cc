/*
 * Keeps the state that outlasts one line: the narrow line waiting for its partner, and the lower
 * half of a long wide line. An ordinary long line leaves a pending line waiting, while a wide one
 * releases it first. EndLongLine hands out the stored lower half once per StartLongLine.
 */
#include "reshape/record_reshaper.h"

#include <utility>

#include "reshape/line_class.h"
#include "reshape/narrow_join.h"
#include "reshape/record_layout.h"
#include "reshape/wide_split.h"

namespace vunda {

LongLineStart RecordReshaper::StartLongLine(std::string_view head) {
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

std::optional<std::string_view> RecordReshaper::Finish() {
  return ReleasePending();
}

std::optional<std::string_view> RecordReshaper::HoldBack(
    std::string_view line) {
  const bool displaces = has_pending_;
  // Swapping before the write keeps the displaced bytes readable: with A in one room and B
  // arriving, B goes into the other and the returned view still shows A.
  std::swap(pending_, displaced_);
  pending_->Assign(line);
  has_pending_ = true;
  if (!displaces)
    return std::nullopt;
  return displaced_->View();
}

std::optional<std::string_view> RecordReshaper::ReleasePending() {
  if (!has_pending_)
    return std::nullopt;
  has_pending_ = false;
  return pending_->View();
}

}  // namespace vunda
