#ifndef VUNDA_LINEFILE_LINE_WRITER_H_
#define VUNDA_LINEFILE_LINE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "linefile/file_port.h"

namespace vunda {

// Writes lines as they are, each followed by CR LF, in 128-byte units:
// output is held back until a unit is full, and only whole units leave
// before Close writes the last, partial one. Write and close failures
// throw IoFailure; held-back bytes are then dropped, never written later.
//
// The unit is what users and their scripts have always seen when a run
// stops: a full disk leaves exactly the complete units written before the
// failing one and whatever part of that one the platform wrote, the report
// names the line whose processing completed it, and a reader of a pipe
// sees everything complete before the run waits for more input. That must
// not change. How many system calls carry the units cannot be seen, so
// complete units are written out in batches: when the batch is full, when
// WriteOutCompleteUnits is called, and at Close. A failure is reported as
// if every unit had been written alone.
class LineWriter {
 public:
  static constexpr std::size_t kWriteUnit = 128;
  static constexpr std::size_t kDefaultBatchUnits = 2048;

  explicit LineWriter(OutputFile* file,
                      std::size_t batch_units = kDefaultBatchUnits);

  // The input line whose processing the lines written from now on belong
  // to; a failing unit is reported at the line that completed it.
  void SetInputLine(std::uint64_t line) { input_line_ = line; }

  void WriteLine(std::string_view line);

  // Writes the line made of `pieces` end to end, `length` bytes in all
  // (the caller knows it, and a pass over the pieces would cost a line).
  void WriteLine(std::span<const std::string_view> pieces,
                 std::size_t length);

  // A line in pieces: its bytes as they come, then its end (CR LF).
  void WritePiece(std::string_view bytes) { Put(bytes); }
  void EndLine() { Put("\r\n"); }

  // Writes out every complete unit held back, keeping the partial one.
  // Called before the run waits for more input.
  void WriteOutCompleteUnits();

  // Writes out what is still held back and closes the file. Adds nothing.
  void Close();

 private:
  void Put(std::string_view bytes);
  // Notes the input line at every unit boundary passed from `before` on.
  void NoteCompletedUnits(std::size_t before);
  void WriteOut(std::size_t size);

  OutputFile* file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  // The input line that completed each whole unit held back.
  std::unique_ptr<std::uint64_t[]> unit_lines_;
  std::size_t used_ = 0;
  std::uint64_t input_line_ = 0;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_LINE_WRITER_H_
