#ifndef VUNDA_RESHAPE_OUTPUT_LINE_H_
#define VUNDA_RESHAPE_OUTPUT_LINE_H_

#include <array>
#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "reshape/record_layout.h"

namespace vunda {

// How a released line travels: the reshaper hands every line it releases
// to an output piece by piece, in order, without copying anything itself.
// The pieces stay valid until the reshaper is fed again.
//   out.template Fixed<N>(bytes)   N bytes, N known when compiled;
//   out.Bytes(view)                bytes of any length;
//   out.EndLine()                  the end of the line.
// An output that copies fixed pieces without a size test (the line
// writer's Appender, which builds lines straight in its batch) says in
// kFixedRoom how much room it keeps for one line's fixed pieces and its
// CR LF, which must hold the most a line of the layout has (a whole
// record's fixed columns); an output that only keeps or counts pieces
// needs no room and says so the same way.
//
// A line that fits the read buffer goes through Feed: each piece points
// into the line read, or into the pending line. A longer one starts with
// StartLongLine on its head, which releases any pending line first and
// then the long line's opening; the rest of the line follows as
// LineReader::ReadMore hands it on, straight from the read buffer to the
// writer, and EndLongLine releases what the line leaves behind (a split's
// lower line).
template <typename Out>
concept LineOutput = requires(Out& out, const char* bytes,
                              std::string_view view) {
  out.template Fixed<1>(bytes);
  out.template Fixed<kRecordLayout.FixedBytes()>(bytes);
  out.Bytes(view);
  out.EndLine();
  requires Out::kFixedRoom >= kRecordLayout.FixedBytes() + 2;
};

// Every function that hands pieces to an output is always built into its
// caller, and so into the function that made the output: an output whose
// address never leaves that function can be kept in registers. Otherwise
// the writer's Appender stays in memory, and its place in the batch is
// stored and loaded again around every piece, since the piece's bytes
// might have changed it.

// Hands the bytes of `range` in `line` to `out`: as a fixed-size piece
// when `whole` says that the line holds every fixed column, else as what
// the line really has of them.
template <ColumnRange kRange, typename Out>
[[gnu::always_inline]] inline void PutColumns(Out& out, std::string_view line,
                                              bool whole) {
  if (whole)
    out.template Fixed<kRange.width()>(line.data() + kRange.first - 1);
  else
    out.Bytes(Columns(line, kRange));
}

template <LinePieces kPieces, typename Out, std::size_t... kPiece>
[[gnu::always_inline]] inline void PutEachPiece(
    Out& out, std::string_view line, bool whole,
    std::index_sequence<kPiece...>) {
  (PutColumns<kPieces.ranges[kPiece]>(out, line, whole), ...);
}

// Hands every piece of `kPieces`, columns of `line`, to `out` in order.
template <LinePieces kPieces, typename Out>
[[gnu::always_inline]] inline void PutPieces(Out& out, std::string_view line,
                                             bool whole) {
  PutEachPiece<kPieces>(out, line, whole,
                        std::make_index_sequence<kPieces.count>{});
}

template <typename Out>
[[gnu::always_inline]] inline void PutWholeLine(Out& out,
                                                std::string_view line) {
  out.Bytes(line);
  out.EndLine();
}

// A released line kept as the pieces that make it up end to end: views
// into the lines it was made from, at most as many as the layout makes a
// line of.
class OutputLine {
 public:
  static constexpr std::size_t kMaxPieces = MostPieces(kRecordLayout);

  void Clear() { count_ = 0; }
  void Add(std::string_view piece) {
    assert(count_ < kMaxPieces);
    pieces_[count_++] = piece;
  }

  const std::string_view* begin() const { return pieces_.data(); }
  const std::string_view* end() const { return pieces_.data() + count_; }

  void AppendTo(std::string* line) const {
    for (std::string_view piece : *this)
      *line += piece;
  }

  std::string ToString() const {
    std::string line;
    AppendTo(&line);
    return line;
  }

 private:
  std::array<std::string_view, kMaxPieces> pieces_;
  std::size_t count_ = 0;
};

// An output that keeps up to `kLines` released lines as OutputLines.
template <std::size_t kLines>
class ReleasedLinesOf {
 public:
  // It keeps views, not bytes: any line's fixed pieces fit.
  static constexpr std::size_t kFixedRoom = kRecordLayout.FixedBytes() + 2;

  void Clear() {
    count_ = 0;
    lines_[0].Clear();
  }

  template <std::size_t N>
  void Fixed(const char* bytes) {
    Bytes(std::string_view(bytes, N));
  }
  void Bytes(std::string_view bytes) { lines_[count_].Add(bytes); }
  void EndLine() {
    if (++count_ < kLines)
      lines_[count_].Clear();
  }

  // Hands the lines kept to `out`, as they were handed here.
  template <typename Out>
  [[gnu::always_inline]] void HandTo(Out& out) const {
    for (const Line& line : *this) {
      for (std::string_view piece : line)
        out.Bytes(piece);
      out.EndLine();
    }
  }

  using Line = OutputLine;
  const Line& operator[](std::size_t i) const { return lines_[i]; }
  const Line* begin() const { return lines_.data(); }
  const Line* end() const { return lines_.data() + count_; }

 private:
  std::array<Line, kLines> lines_;
  std::size_t count_ = 0;
};

}  // namespace vunda

#endif  // VUNDA_RESHAPE_OUTPUT_LINE_H_
