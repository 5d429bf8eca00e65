#ifndef VUNDA_LINEFILE_LINE_READER_H_
#define VUNDA_LINEFILE_LINE_READER_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "linefile/cr_marks.h"
#include "linefile/file_port.h"

// How a line goes from the input to the output, in the run's loop
// (ConvertLines in driver/run_driver.cc):
//   1. The reader reads the input into its buffer, and marks the read's
//      CRs as bits (cr_marks.h).
//   2. ReadLinesAtHand hands each line lying whole in the buffer to the
//      run, its end found by the reader's one scan (CrWalk). The run feeds
//      it to the RecordReshaper, which builds the lines it releases straight
//      in the LineWriter's batch, piece by piece (reshape/output_line.h).
//   3. The line that goes on past what was read, the last line, and one
//      whose CR is the last byte read come from ReadLine, after a read.
//   4. A line longer than the whole buffer comes in pieces: ReadLine gives
//      its first, the head, from which the reshaper starts the line's
//      output (StartLongLine), and ReadMore the rest, which goes straight
//      to the writer.
//   5. The writer writes complete 128-byte units, in batches
//      (linefile/line_writer.h).

namespace vunda {

// One piece of a line: the whole line, or the next part of a line too long
// for the read buffer, which is handed on in pieces so that memory stays
// the same for lines of any length.
struct LinePiece {
  std::string_view bytes;
  bool last;  // the line ends after this piece
};

// Cuts an input file into lines. A line ends at CR (a following LF belongs
// to the terminator), at Ctrl-Z or at the physical end of the file; a lone
// LF is an ordinary byte of the line. The input ends at its first Ctrl-Z.
// Lines of any length are kept whole, where the old module cut them at 255
// bytes: a line that fits in the read buffer comes in one piece, a longer
// one in pieces, the first of which fills the buffer. Each read's CRs are
// marked as it comes (cr_marks.h), so that finding a line's end is a bit
// scan. Read and close failures throw IoFailure.
class LineReader {
 public:
  // Large enough that a read's own cost is small beside its bytes', and
  // no larger, since the buffer is most of a run's memory.
  static constexpr std::size_t kDefaultBufferSize = 128 * 1024;

  explicit LineReader(InputFile* file,
                      std::size_t buffer_size = kDefaultBufferSize);

  // True at the physical end of the file or in front of a Ctrl-Z. Reads
  // ahead when its buffer is empty, but takes no line.
  bool AtEnd();

  // Returns the next line, without its terminator: the whole line, or the
  // first piece of a longer one, `buffer_size` bytes long. The view stays
  // valid until the next call of AtEnd, ReadLine or ReadMore.
  LinePiece ReadLine();

  // Returns the next piece of a line whose last piece has not come yet.
  LinePiece ReadMore();

  // Called where AtEnd has just said false: hands `on_line(bytes, number)`
  // each line that lies whole in the buffer, in order, with the number it
  // has among the lines read, and reads nothing. It leaves the rest to
  // ReadLine: the line that goes on past the buffer, the last one, and
  // the one whose CR is the last byte at hand, since the next read shows
  // whether an LF follows it. The view is valid during the call.
  // `on_line` is taken by value: a copy of its own, whose captures the
  // stores of the lines' conversion cannot change, is kept in registers.
  template <typename OnLine>
  void ReadLinesAtHand(OnLine on_line);

  // Closes the input file.
  void Close();

  // How many lines ReadLine has begun so far.
  std::uint64_t lines_read() const { return lines_read_; }

 private:
  // Reads more into the buffer after what it holds; false at the physical
  // end of the file, and without reading again once a read has found it.
  bool Fill();
  // Moves past the LF that may follow the CR that ended the last line.
  void SkipLineFeedAfterCr();
  // The line that starts at pos_ and ends in the buffer, if it does.
  bool TakeLineEndingInBuffer(LinePiece* piece);
  // Marks the CRs from byte `from` to end_, and the word after them as the
  // end of the marks; true when a Ctrl-Z lies in the words marked, whose
  // bytes may begin before `from` and go on past end_.
  bool MarkFrom(std::size_t from);
  // The reader's one scan for line ends: a walk over the CR marks from a
  // byte on, the current word's marks kept where the loop can hold them in
  // a register, each CR cleared as it is passed. The last word of marks is
  // the sentinel, so a walk always ends, at or past end_.
  class CrWalk {
   public:
    CrWalk(const std::uint64_t* mark_words, std::size_t from)
        : mark_words_(mark_words),
          word_(from / kBytesPerMarkWord),
          marks_(mark_words[word_] &
                 (~std::uint64_t{0} << (from % kBytesPerMarkWord))) {}

    // The next CR's byte, or where the sentinel lies. Built into the loop
    // over the lines at hand, so that the walk stays in registers there.
    [[gnu::always_inline]] std::size_t Next() {
      while (marks_ == 0)
        marks_ = mark_words_[++word_];
      const std::size_t cr =
          word_ * kBytesPerMarkWord + std::size_t(std::countr_zero(marks_));
      marks_ &= marks_ - 1;
      return cr;
    }

   private:
    const std::uint64_t* mark_words_;
    std::size_t word_;
    std::uint64_t marks_;
  };

  // Where the first CR at or after `from` lies; data_end_ if none does.
  std::size_t NextCr(std::size_t from) const {
    return std::min(CrWalk(marks_.get(), from).Next(), data_end_);
  }

  InputFile* file_;
  std::size_t capacity_;
  // Whole mark words of bytes, so that the last word's bytes can be read.
  std::unique_ptr<char[]> buffer_;
  // The buffer's CR marks, up to the word holding end_, then a word with
  // its first bit set: a scan stops there, at or past end_, where the marks
  // of bytes not read in this time are never taken for CRs.
  std::unique_ptr<std::uint64_t[]> marks_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // Where the data ends: at the input's first Ctrl-Z, else at end_.
  std::size_t data_end_ = 0;
  bool after_cr_ = false;
  bool at_file_end_ = false;
  bool in_long_line_ = false;
  std::uint64_t lines_read_ = 0;
};

template <typename OnLine>
void LineReader::ReadLinesAtHand(OnLine on_line) {
  // The place, the count and what the loop reads of the reader are kept
  // in locals, which on_line's stores cannot change; the place and count
  // are put back however the loop ends.
  struct Cursor {
    LineReader* reader;
    std::size_t pos;
    std::uint64_t lines;
    ~Cursor() {
      reader->pos_ = pos;
      reader->lines_read_ = lines;
    }
  } cursor{this, pos_, lines_read_};
  const char* const buffer = buffer_.get();
  const std::size_t data_end = data_end_;
  CrWalk walk(marks_.get(), cursor.pos);
  for (;;) {
    // The sentinel, or a CR past a Ctrl-Z, lies at or past the data's end.
    const std::size_t cr = walk.Next();
    if (cr + 1 >= data_end)
      return;
    const std::string_view line(buffer + cursor.pos, cr - cursor.pos);
    cursor.pos = cr + 1 + (buffer[cr + 1] == kLf);
    on_line(line, ++cursor.lines);
  }
}

}  // namespace vunda

#endif  // VUNDA_LINEFILE_LINE_READER_H_
