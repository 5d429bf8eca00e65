#include "reshape/record_reshaper.h"

#include <utility>

#include "reshape/line_class.h"
#include "reshape/narrow_join.h"
#include "reshape/record_layout.h"
#include "reshape/wide_split.h"

namespace vunda {

ReleasedLines RecordReshaper::Feed(std::string_view line) {
  ReleasedLines released;
  switch (ClassifyLine(line)) {
    case LineClass::Wide:
      if (auto pending = ReleasePending())
        released.Add(*pending);
      SplitWide(line, arrangement_, &first_, &second_);
      released.Add(first_);
      released.Add(second_);
      break;
    case LineClass::Narrow:
      if (has_pending_ && NarrowLinesPair(pending_, line)) {
        if (CurrentIsUpper(pending_, line))
          JoinNarrow(line, pending_, &first_);
        else
          JoinNarrow(pending_, line, &first_);
        has_pending_ = false;
        released.Add(first_);
      } else if (auto displaced = HoldBack(line)) {
        released.Add(*displaced);
      }
      break;
    case LineClass::Ordinary:
      released.Add(line);
      break;
  }
  return released;
}

LongLineStart RecordReshaper::StartLongLine(std::string_view head) {
  LongLineStart start;
  long_line_is_wide_ = ClassifyLine(head) == LineClass::Wide;
  if (!long_line_is_wide_) {
    start.opening = {head, {}};
    return start;
  }
  if (auto pending = ReleasePending())
    start.before.Add(*pending);
  // Split without the tail: the upper line's fixed columns, and the whole
  // lower line, which never takes anything past them.
  SplitWide(head.substr(0, kTailFirst - 1), arrangement_, &first_, &second_);
  start.opening = {first_, ColumnsFrom(head, kTailFirst)};
  return start;
}

std::optional<std::string_view> RecordReshaper::EndLongLine() {
  if (!long_line_is_wide_)
    return std::nullopt;
  long_line_is_wide_ = false;
  return std::string_view(second_);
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
