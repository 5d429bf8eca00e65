#ifndef VUNDA_LINEFILE_LINE_READER_H_
#define VUNDA_LINEFILE_LINE_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "linefile/cr_marks.h"
#include "linefile/file_port.h"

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
// bytes (the README's "Safer than the old module", 2): a line that fits in the
// read buffer comes in one piece, a longer one in pieces, the first of which
// fills the buffer. Each read's CRs are marked as it comes (cr_marks.h), so
// that finding a line's end is a bit scan. Read and close failures throw
// IoFailure.
class LineReader {
 public:
  // Reads of 128 KiB went as fast as reads of 256 KiB, in half the memory.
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
  // The marks of the word holding byte `from`, those before it cleared.
  static std::uint64_t MarksAtOrAfter(const std::uint64_t* mark_words,
                                      std::size_t from) {
    return mark_words[from / kBytesPerMarkWord] &
           (~std::uint64_t{0} << (from % kBytesPerMarkWord));
  }
  // The byte of the lowest of `marks`, which are those of word `word`.
  static std::size_t LowestMark(std::size_t word, std::uint64_t marks) {
    return word * kBytesPerMarkWord + std::size_t(std::countr_zero(marks));
  }
  // Where the first CR at or after `from` lies; data_end_ if none does.
  std::size_t NextCr(std::size_t from) const {
    std::size_t word = from / kBytesPerMarkWord;
    std::uint64_t marks = MarksAtOrAfter(marks_.get(), from);
    while (marks == 0)
      marks = marks_[++word];
    const std::size_t cr = LowestMark(word, marks);
    return cr < data_end_ ? cr : data_end_;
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
  const std::uint64_t* const mark_words = marks_.get();
  const std::size_t data_end = data_end_;
  // The marks not yet passed, a word at a time: each CR found is cleared
  // from `marks`, so the next line's end is the lowest mark left.
  std::size_t word = cursor.pos / kBytesPerMarkWord;
  std::uint64_t marks = MarksAtOrAfter(mark_words, cursor.pos);
  for (;;) {
    while (marks == 0)
      marks = mark_words[++word];
    // The sentinel, or a CR past a Ctrl-Z, lies at or past the data's end.
    const std::size_t cr = LowestMark(word, marks);
    if (cr + 1 >= data_end)
      return;
    marks &= marks - 1;
    const std::string_view line(buffer + cursor.pos, cr - cursor.pos);
    cursor.pos = cr + 1 + (buffer[cr + 1] == kLf);
    on_line(line, ++cursor.lines);
  }
}

}  // namespace vunda

#endif  // VUNDA_LINEFILE_LINE_READER_H_
