#ifndef VUNDA_LINEFILE_LINE_READER_H_
#define VUNDA_LINEFILE_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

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
// fills the buffer. Read and close failures throw IoFailure.
class LineReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 256 * 1024;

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

  InputFile* file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // Where the data ends: at the input's first Ctrl-Z, else at end_.
  std::size_t data_end_ = 0;
  bool after_cr_ = false;
  bool at_file_end_ = false;
  bool in_long_line_ = false;
  std::uint64_t lines_read_ = 0;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_LINE_READER_H_
