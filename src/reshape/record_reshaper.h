#ifndef VUNDA_RESHAPE_RECORD_RESHAPER_H_
#define VUNDA_RESHAPE_RECORD_RESHAPER_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "reshape/output_line.h"
#include "reshape/split_arrangement.h"

namespace vunda {

// The lines that one Feed releases, in the order they are to be written.
// Their pieces stay valid until the next Feed, StartLongLine or Finish,
// and a released ordinary line is the fed line itself.
class ReleasedLines {
 public:
  void Clear() { count_ = 0; }
  // The next line to release, for the caller to assign.
  OutputLine& Next() { return lines_[count_++]; }
  void Add(std::string_view whole) { Next().Assign({whole}); }
  const OutputLine* begin() const { return lines_.data(); }
  const OutputLine* end() const { return lines_.data() + count_; }

 private:
  std::array<OutputLine, 3> lines_;
  std::size_t count_ = 0;
};

// How a line too long to be held whole begins in the output: the lines to
// write before it, then its own opening, after which the rest of the line
// follows unchanged.
struct LongLineStart {
  const ReleasedLines& before;
  const OutputLine& opening;
};

// Turns a listing's lines, fed in file order, into the output lines: every
// wide record line is split into its narrow pair, every narrow pair that
// pairs is joined into one wide line, and every other line passes unchanged.
// It holds back at most one narrow line while that line waits for its
// partner. Pure: no I/O, no failure, no copy of what it releases, and no
// allocation once its buffers have grown to the longest narrow line.
class RecordReshaper {
 public:
  explicit RecordReshaper(SplitArrangement arrangement)
      : arrangement_(arrangement) {}

  // Takes the next line and returns the zero to three lines it releases.
  const ReleasedLines& Feed(std::string_view line);

  // Called once after the last line: releases the pending line, if any.
  std::optional<std::string_view> Finish();

  // Takes a line too long to be held whole by its first bytes, `head`:
  // more than a record's fixed columns, so that it is a wide line (Q or R)
  // or else an ordinary one. A wide line's tail, or an ordinary line's
  // rest, follows its opening unchanged, so only the head is needed.
  LongLineStart StartLongLine(std::string_view head);

  // Ends the long line: returns the lower line of a wide line's split, to
  // be written after it; nothing for an ordinary line. The head need not
  // be at hand any more.
  std::optional<std::string_view> EndLongLine();

 private:
  // Makes `line` the pending line and returns the one it displaces, if any.
  std::optional<std::string_view> HoldBack(std::string_view line);
  std::optional<std::string_view> ReleasePending();

  SplitArrangement arrangement_;
  ReleasedLines released_;
  bool has_pending_ = false;
  std::string pending_;
  // Holds a released pending line while `pending_` takes the next one.
  std::string displaced_;
  OutputLine long_opening_;
  OutputLine long_lower_pieces_;
  // A long wide line's lower line, kept while the line's rest passes.
  std::string long_lower_;
  bool long_line_is_wide_ = false;
};

}  // namespace vunda

#endif  // VUNDA_RESHAPE_RECORD_RESHAPER_H_
