#ifndef VUNDA_RESHAPE_RECORD_RESHAPER_H_
#define VUNDA_RESHAPE_RECORD_RESHAPER_H_

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/copy_bytes.h"
#include "reshape/line_class.h"
#include "reshape/narrow_join.h"
#include "reshape/output_line.h"
#include "reshape/record_layout.h"
#include "reshape/split_arrangement.h"
#include "reshape/wide_split.h"

namespace vunda {

// Turns a listing's lines, fed in file order, into the output lines: every
// wide record line is split into its narrow pair, every narrow pair that
// pairs is joined into one wide line, and every other line passes
// unchanged, all by the record layout. It holds back at most one narrow
// line while that line waits for its partner, in room of its own that
// every narrow line fits. Pure: no I/O, no failure, no copy of what it
// releases, and no allocation once the room for a long wide line's lower
// line has grown.
class RecordReshaper {
 public:
  // The lines that one Feed releases, in the order they are to be written.
  using ReleasedLines = ReleasedLinesOf<3>;

  // How a line too long to be held whole begins in the output: the lines
  // to write before it, then its own opening, after which the rest of the
  // line follows unchanged.
  struct LongLineStart {
    const ReleasedLines& before;
    const OutputLine& opening;
  };

  explicit RecordReshaper(SplitArrangement arrangement)
      : arrangement_(static_cast<std::size_t>(arrangement)) {}

  // Takes the next line and hands the zero to three lines it releases to
  // `out` (see output_line.h), in pieces of the lines fed.
  template <typename Out>
  requires LineOutput<Out>
  void Feed(std::string_view line, Out& out);

  // Takes the next line and returns the lines it releases, kept as pieces
  // valid until the next Feed, StartLongLine or Finish.
  const ReleasedLines& Feed(std::string_view line) {
    released_.Clear();
    Feed(line, released_);
    return released_;
  }

  // Called once after the last line: releases the pending line, if any.
  std::optional<std::string_view> Finish() { return ReleasePending(); }

  // Takes a line too long to be held whole by its first bytes, `head`:
  // more than a record's fixed columns, so that it is a wide line or else
  // an ordinary one. A wide line's tail, or an ordinary line's rest,
  // follows its opening unchanged, so only the head is needed.
  LongLineStart StartLongLine(std::string_view head);

  // Ends the long line: returns the lower line of a wide line's split, to
  // be written after it; nothing for an ordinary line. The head need not
  // be at hand any more.
  std::optional<std::string_view> EndLongLine();

 private:
  // Makes `line` the pending line and returns the one it displaces, if any.
  std::optional<std::string_view> HoldBack(std::string_view line);
  std::optional<std::string_view> ReleasePending();

  // The row of the layout's arrangements.
  std::size_t arrangement_;
  ReleasedLines released_;
  // A narrow line kept in room of its own: narrow lines are shorter than
  // the layout's boundary, and only narrow lines are held back.
  class KeptLine {
   public:
    // Never writes past the room, whatever it is given.
    void Assign(std::string_view line) {
      size_ = std::min(line.size(), sizeof bytes_);
      CopyBytes(bytes_, line.data(), size_);
    }
    std::string_view View() const { return {bytes_, size_}; }

   private:
    char bytes_[kRecordLayout.narrow_wide_boundary - 1];
    std::size_t size_ = 0;
  };

  bool has_pending_ = false;
  KeptLine kept_[2];
  KeptLine* pending_ = &kept_[0];
  // Holds a released pending line while `pending_` takes the next one.
  KeptLine* displaced_ = &kept_[1];
  // A long line's opening and, for a wide one, its lower line.
  ReleasedLinesOf<2> long_split_;
  // A long wide line's lower line, kept while the line's rest passes.
  std::string long_lower_;
  bool long_line_is_wide_ = false;
};
using ReleasedLines = RecordReshaper::ReleasedLines;

template <typename Out>
requires LineOutput<Out>
[[gnu::always_inline]] inline void RecordReshaper::Feed(std::string_view line,
                                                        Out& out) {
  switch (ClassifyLine(line)) {
    case LineClass::Wide:
      if (auto pending = ReleasePending())
        PutWholeLine(out, *pending);
      SplitWide(line, arrangement_, out);
      break;
    case LineClass::Narrow:
      if (has_pending_ && NarrowLinesPair(pending_->View(), line)) {
        has_pending_ = false;
        if (CurrentIsUpper(pending_->View(), line))
          JoinNarrow(line, pending_->View(), out);
        else
          JoinNarrow(pending_->View(), line, out);
      } else if (auto displaced = HoldBack(line)) {
        PutWholeLine(out, *displaced);
      }
      break;
    case LineClass::Ordinary:
      PutWholeLine(out, line);
      break;
  }
}

// Pending lines are taken and given back on every narrow line, so these
// stay in the header, where the loop over the lines can have them built in.
inline std::optional<std::string_view> RecordReshaper::HoldBack(
    std::string_view line) {
  const bool displaces = has_pending_;
  std::swap(pending_, displaced_);
  pending_->Assign(line);
  has_pending_ = true;
  if (!displaces)
    return std::nullopt;
  return displaced_->View();
}

inline std::optional<std::string_view> RecordReshaper::ReleasePending() {
  if (!has_pending_)
    return std::nullopt;
  has_pending_ = false;
  return pending_->View();
}

}  // namespace vunda

#endif  // VUNDA_RESHAPE_RECORD_RESHAPER_H_
