#ifndef VUNDA_LINEFILE_LINE_READER_H_
#define VUNDA_LINEFILE_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "linefile/file_port.h"

namespace vunda {

// Cuts an input file into lines. A line ends at CR (a following LF belongs
// to the terminator), at Ctrl-Z or at the physical end of the file; a lone
// LF is an ordinary byte of the line. The input ends at its first Ctrl-Z.
// Lines of any length are kept whole; memory grows only to the longest
// line that does not fit in the read buffer. Read failures throw IoFailure.
class LineReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 256 * 1024;

  explicit LineReader(InputFile* file,
                      std::size_t buffer_size = kDefaultBufferSize);

  // True at the physical end of the file or in front of a Ctrl-Z. Reads
  // ahead when its buffer is empty, but takes no line.
  bool AtEnd();

  // Returns the next line, without its terminator. The view stays valid
  // until the next call of AtEnd or ReadLine.
  std::string_view ReadLine();

  // Closes the input file.
  void Close();

  // How many lines ReadLine has returned so far.
  std::uint64_t lines_read() const { return lines_read_; }

 private:
  // Refills the empty buffer; false at the physical end of the file, and
  // without reading again once a read has found it.
  bool Fill();
  // Moves past the LF that may follow the CR that ended the last line.
  void SkipLineFeedAfterCr();

  InputFile* file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // Where the buffer's data ends: at its first Ctrl-Z, else at end_.
  std::size_t data_end_ = 0;
  bool after_cr_ = false;
  bool at_file_end_ = false;
  // Assembles a line that runs past the end of the buffer.
  std::string long_line_;
  std::uint64_t lines_read_ = 0;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_LINE_READER_H_
