#ifndef VUNDA_LINEFILE_LINE_WRITER_H_
#define VUNDA_LINEFILE_LINE_WRITER_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "linefile/file_port.h"

namespace vunda {

// Writes lines as they are, each followed by CR LF. Output is held back in
// a 128-byte buffer that is written out each time it is full, so every
// write but the last moves exactly 128 bytes. Write and close failures
// throw IoFailure; held-back bytes are then dropped, never written later.
//
// The 128-byte unit is what users and their scripts have always seen when
// a run stops: a full disk leaves exactly the units written before the
// failing one, the report names the line that filled it, and a reader of
// a pipe sees output arrive a unit at a time. That must not change.
class LineWriter {
 public:
  static constexpr std::size_t kWriteUnit = 128;

  explicit LineWriter(OutputFile* file) : file_(file) {}

  void WriteLine(std::string_view line);

  // Writes out what is still held back and closes the file. Adds nothing.
  void Close();

 private:
  void Put(std::string_view bytes);
  void WriteOut(const char* data, std::size_t size);

  OutputFile* file_;
  std::array<char, kWriteUnit> buffer_;
  std::size_t used_ = 0;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_LINE_WRITER_H_
