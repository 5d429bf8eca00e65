#ifndef VUNDA_LINEFILE_LINE_WRITER_H_
#define VUNDA_LINEFILE_LINE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/copy_bytes.h"
#include "linefile/file_port.h"
#include "linefile/io_failure.h"
#include "linefile/line_bytes.h"
#include "linefile/worker_port.h"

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
// each unit alone: when the batch is (nearly) full, when
// WriteOutCompleteUnits is called, and at Close. A failure is reported as
// if every unit had been written alone.
//
// Given a Worker, the writer writes full batches behind the conversion:
// the worker writes them, in order, while the next one is built, and a
// failure it meets is thrown when the run next takes a batch back, at
// WriteOutCompleteUnits or at Close. The worker writes nothing after the
// first failure, so the output and the report are the same as when the
// run writes each batch itself.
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
                      std::size_t batch_units = kDefaultBatchUnits,
                      Worker* worker = nullptr);
  // Waits for the batches still being written behind.
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // The input line whose processing the lines written from now on belong
  // to; a failing unit is reported at the line that completed it.
  void SetInputLine(std::uint64_t line) { input_line_ = line; }

  void WriteLine(std::string_view line);

  // Builds lines from pieces straight in the batch (below).
  class Appender;

  // A line in pieces: its bytes as they come, then its end (CR LF).
  void WritePiece(std::string_view bytes) { Put(bytes); }
  void EndLine() { Put("\r\n"); }

  // Writes out every complete unit held back, keeping the partial one, and
  // returns once they are all written, behind or not. Called before the run
  // waits for more input, and before it reports a failure of its input.
  void WriteOutCompleteUnits();

  // Whether full batches are written behind the conversion.
  bool WritesBehind() const { return worker_ != nullptr; }

  // Returns once every batch written behind is written, and throws the
  // failure that stopped them, if any; sends nothing more.
  void WaitForBatchesBehind();

  // Writes out what is still held back and closes the file. Adds nothing.
  void Close();

 private:
  // The bytes of a batch and the input line that completed each of its
  // whole units (one more, for the partial unit); once handed to the
  // worker, how many bytes it is to write and the failure that stopped it.
  struct Batch {
    explicit Batch(std::size_t capacity);
    std::unique_ptr<char[]> bytes;
    std::unique_ptr<std::uint64_t[]> unit_lines;
    std::size_t size = 0;
    std::optional<IoFailure> failure;
  };
  // With a worker: two batches for it, so that it has the next one at
  // hand whenever it finishes one.
  static constexpr std::size_t kBatchesBehind = 2;

  void Put(std::string_view bytes);
  // Takes an Appender's line so far, from `line_start` to `used` in the
  // batch, as its own, then the line's next `bytes`, which need not fit.
  void PutLineRest(std::size_t line_start, std::size_t used,
                   std::string_view bytes);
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
  // Sends the batch's first `size` bytes, whole units, to be written, and
  // carries the rest to its front.
  void SendOut(std::size_t size);
  void SendOutCompleteUnits() { SendOut(used_ - used_ % kWriteUnit); }
  // Writes the filling batch's first `size` bytes on the run's own thread,
  // and throws the failure that stops it.
  void WriteOutHere(std::size_t size);
  // Copies the filling batch's first `size` bytes, and their units' lines,
  // into the next batch behind, which the worker then writes.
  void HandToWorker(std::size_t size);
  // The worker's job for `batch`: writes it unless a batch before it failed.
  void WriteBehind(Batch* batch);
  // Waits until the worker is done with the oldest batch handed to it, and
  // throws its failure, if any.
  void TakeBackOldest();
  // Writes the first `size` bytes of `batch`; `line_now` is the report's
  // place for a partial last unit. Returns the failure, if one stops it.
  std::optional<IoFailure> WriteOut(const Batch& batch, std::size_t size,
                                    std::uint64_t line_now) const;

  OutputFile* file_;
  Worker* worker_;
  std::size_t capacity_;
  // Lines are always built in the same batch, with room past its capacity
  // for a line's fixed pieces, which this thread's cache then holds: with a
  // worker, building them in batches that the worker's thread read last
  // took more time than copying each full batch behind.
  Batch filling_;
  // The filling batch's own, at hand for every line; they never change.
  char* const buffer_;
  std::uint64_t* const unit_lines_;
  // With a worker, a ring of the batches behind: `behind_` of them from
  // `oldest_` on are the worker's, not yet taken back.
  std::vector<Batch> batches_behind_;
  std::size_t oldest_ = 0;
  std::size_t behind_ = 0;
  // Set by the worker's jobs alone, once one has failed.
  bool worker_stopped_ = false;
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

  // Like the reshaper's functions that hand it pieces (output_line.h),
  // every member is always built into its caller, and the slow paths go
  // through the writer alone and then take up its batch again: no
  // pointer to the Appender leaves the function that made it.
  [[gnu::always_inline]] explicit Appender(LineWriter* writer)
      : writer_(writer) {
    TakeUpBatch();
    line_start_ = out_;
  }

  template <std::size_t N>
  [[gnu::always_inline]] void Fixed(const char* bytes) {
    static_assert(N + 2 <= kFixedRoom);
    std::memcpy(out_, bytes, N);
    out_ += N;
  }

  [[gnu::always_inline]] void Bytes(std::string_view bytes) {
    if (Used() + bytes.size() > writer_->capacity_)
      return PutThroughWriter(bytes);
    CopyBytes(out_, bytes.data(), bytes.size());
    out_ += bytes.size();
  }

  [[gnu::always_inline]] void EndLine() {
    out_[0] = kCr;
    out_[1] = kLf;
    out_ += 2;
    HandOver();
  }

 private:
  [[gnu::always_inline]] std::size_t Used() const {
    return std::size_t(out_ - buffer_);
  }
  // Hands the line so far to the writer, which then writes out whole units
  // when it has less than kFixedRoom left in its batch.
  [[gnu::always_inline]] void HandOver() {
    writer_->used_ = Used();
    writer_->NoteCompletedUnits(std::size_t(line_start_ - buffer_));
    if (writer_->used_ + kFixedRoom > writer_->capacity_)
      MakeRoom();
    line_start_ = out_;
  }
  // Takes up the writer's batch where the writer has left it. The batch
  // itself never changes, but reading it again here, rather than keeping
  // it across the slow paths, frees a register in the loop over the lines.
  [[gnu::always_inline]] void TakeUpBatch() {
    buffer_ = writer_->buffer_;
    out_ = buffer_ + writer_->used_;
  }
  [[gnu::always_inline]] void MakeRoom() {
    writer_->SendOutCompleteUnits();
    TakeUpBatch();
  }
  [[gnu::always_inline]] void PutThroughWriter(std::string_view bytes) {
    writer_->PutLineRest(std::size_t(line_start_ - buffer_), Used(), bytes);
    TakeUpBatch();
    line_start_ = out_;
  }

  LineWriter* writer_;
  char* buffer_;
  // Locals of the writer's state, since stores through a char pointer
  // could change any member.
  char* out_;
  char* line_start_;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_LINE_WRITER_H_
