#include "reshape/record_reshaper.h"

#include <utility>

#include "reshape/line_class.h"
#include "reshape/narrow_join.h"
#include "reshape/record_layout.h"
#include "reshape/wide_split.h"

namespace vunda {

const ReleasedLines& RecordReshaper::Feed(std::string_view line) {
  released_.Clear();
  switch (ClassifyLine(line)) {
    case LineClass::Wide: {
      if (auto pending = ReleasePending())
        released_.Add(*pending);
      OutputLine& upper = released_.Next();
      OutputLine& lower = released_.Next();
      SplitWide(line, arrangement_, &upper, &lower);
      break;
    }
    case LineClass::Narrow:
      if (has_pending_ && NarrowLinesPair(pending_, line)) {
        if (CurrentIsUpper(pending_, line))
          JoinNarrow(line, pending_, &released_.Next());
        else
          JoinNarrow(pending_, line, &released_.Next());
        has_pending_ = false;
      } else if (auto displaced = HoldBack(line)) {
        released_.Add(*displaced);
      }
      break;
    case LineClass::Ordinary:
      released_.Add(line);
      break;
  }
  return released_;
}

LongLineStart RecordReshaper::StartLongLine(std::string_view head) {
  released_.Clear();
  long_line_is_wide_ = ClassifyLine(head) == LineClass::Wide;
  if (!long_line_is_wide_) {
    long_opening_.Assign({head});
    return {released_, long_opening_};
  }
  if (auto pending = ReleasePending())
    released_.Add(*pending);
  // The lower line takes nothing past the fixed columns, which the head
  // holds; it is kept, since it is written after the head has gone.
  SplitWide(head, arrangement_, &long_opening_, &long_lower_pieces_);
  long_lower_.clear();
  for (std::string_view piece : long_lower_pieces_)
    long_lower_ += piece;
  return {released_, long_opening_};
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
  std::swap(pending_, displaced_);
  pending_.assign(line);
  has_pending_ = true;
  if (!displaces)
    return std::nullopt;
  return std::string_view(displaced_);
}

std::optional<std::string_view> RecordReshaper::ReleasePending() {
  if (!has_pending_)
    return std::nullopt;
  has_pending_ = false;
  return std::string_view(pending_);
}

}  // namespace vunda
