#ifndef VUNDA_LINEFILE_LINE_WRITER_H_
#define VUNDA_LINEFILE_LINE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
// complete units are written out in batches, where the old module wrote
// each unit alone (the README's "Safer than the old module", 9): when the batch
// is (nearly) full, when WriteOutCompleteUnits is called, and at Close. A
// failure is reported as if every unit had been written alone.
class LineWriter {
 public:
  static constexpr std::size_t kWriteUnit = 128;
  // Complete units leave in batches of this many bytes (the units a batch
  // holds follow from it), few enough system calls to come near a block
  // copy's speed while memory stays small.
  static constexpr std::size_t kBatchBytes = 256 * 1024;
  static_assert(kBatchBytes % kWriteUnit == 0);
  static constexpr std::size_t kDefaultBatchUnits = kBatchBytes / kWriteUnit;

  explicit LineWriter(OutputFile* file,
                      std::size_t batch_units = kDefaultBatchUnits);

  // The input line whose processing the lines written from now on belong
  // to; a failing unit is reported at the line that completed it.
  void SetInputLine(std::uint64_t line) { input_line_ = line; }

  void WriteLine(std::string_view line);

  // Builds lines from pieces straight in the batch (below).
  class Appender;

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
  // The unit `before` lies in is noted even while it is still partial,
  // which spares a branch that no predictor gets right: the line that
  // completes the unit notes it again, and only complete units' lines are
  // ever read.
  void NoteCompletedUnits(std::size_t before) {
    const std::size_t end = used_ / kWriteUnit;
    std::size_t unit = before / kWriteUnit;
    unit_lines_[unit] = input_line_;
    while (++unit < end)
      unit_lines_[unit] = input_line_;
  }
  void WriteOut(std::size_t size);
  [[noreturn]] void ThrowWriteFailure(std::size_t done, int code);

  OutputFile* file_;
  std::size_t capacity_;
  // The batch, with room past its capacity for a line's fixed pieces.
  std::unique_ptr<char[]> buffer_;
  // The input line that completed each whole unit held back (one more,
  // for the partial unit).
  std::unique_ptr<std::uint64_t[]> unit_lines_;
  std::size_t used_ = 0;
  std::uint64_t input_line_ = 0;
};

// Builds lines straight in the writer's batch from many pieces, as the
// reshaper releases them: pieces of a size known when compiled are copied
// without a size test. The fixed pieces of one line may come to at most
// kFixedRoom - 2 bytes. Only one Appender of a writer is used at a time,
// and the writer itself only once its lines are ended.
class LineWriter::Appender {
 public:
  // The room past the batch's capacity for one line's fixed pieces and its
  // CR LF, which are copied without a size test: a unit's worth, more
  // than the reshaper's lines need (its outputs' concept checks that).
  static constexpr std::size_t kFixedRoom = kWriteUnit;

  explicit Appender(LineWriter* writer)
      : writer_(writer),
        buffer_(writer->buffer_.get()),
        out_(buffer_ + writer->used_),
        line_start_(out_) {}

  template <std::size_t N>
  void Fixed(const char* bytes) {
    static_assert(N + 2 <= kFixedRoom);
    std::memcpy(out_, bytes, N);
    out_ += N;
  }

  void Bytes(std::string_view bytes) {
    if (Used() + bytes.size() > writer_->capacity_)
      return PutThroughWriter(bytes);
    CopyBytes(out_, bytes.data(), bytes.size());
    out_ += bytes.size();
  }

  void EndLine() {
    out_[0] = '\r';
    out_[1] = '\n';
    out_ += 2;
    HandOver();
  }

 private:
  std::size_t Used() const { return std::size_t(out_ - buffer_); }
  // Hands the line so far to the writer, which then writes out whole units
  // when it has less than kFixedRoom left in its batch.
  void HandOver() {
    writer_->used_ = Used();
    writer_->NoteCompletedUnits(std::size_t(line_start_ - buffer_));
    if (writer_->used_ + kFixedRoom > writer_->capacity_)
      MakeRoom();
    line_start_ = out_;
  }
  void MakeRoom();
  void PutThroughWriter(std::string_view bytes);
  static void CopyBytes(char* to, const char* from, std::size_t size);

  LineWriter* writer_;
  char* buffer_;
  // Locals of the writer's state, since stores through a char pointer
  // could change any member.
  char* out_;
  char* line_start_;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_LINE_WRITER_H_
