#include "reshape/record_reshaper.h"

#include <utility>

#include "reshape/line_class.h"
#include "reshape/narrow_join.h"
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
