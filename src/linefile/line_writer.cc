#include "linefile/line_writer.h"

#include <algorithm>
#include <cstring>

#include "linefile/io_failure.h"

namespace vunda {

LineWriter::Batch::Batch(std::size_t capacity)
    : bytes(new char[capacity + Appender::kFixedRoom]),
      unit_lines(new std::uint64_t[capacity / kWriteUnit + 1]) {}

LineWriter::LineWriter(OutputFile* file, std::size_t batch_units,
                       Worker* worker)
    : file_(file),
      worker_(worker),
      capacity_(std::max<std::size_t>(batch_units, 1) * kWriteUnit),
      filling_(capacity_),
      buffer_(filling_.bytes.get()),
      unit_lines_(filling_.unit_lines.get()) {
  if (!worker_)
    return;
  batches_behind_.reserve(kBatchesBehind);
  for (std::size_t i = 0; i < kBatchesBehind; ++i)
    batches_behind_.emplace_back(capacity_);
}

LineWriter::~LineWriter() {
  if (worker_)
    worker_->WaitUntilUnfinished(0);
}

void LineWriter::WriteLine(std::string_view line) {
  Appender out(this);
  out.Bytes(line);
  out.EndLine();
}

void LineWriter::PutLineRest(std::size_t line_start, std::size_t used,
                             std::string_view bytes) {
  used_ = used;
  NoteCompletedUnits(line_start);
  if (used_ + Appender::kFixedRoom > capacity_)
    SendOutCompleteUnits();
  Put(bytes);
}

void LineWriter::WriteOutCompleteUnits() {
  SendOutCompleteUnits();
  WaitForBatchesBehind();
}

void LineWriter::Close() {
  WaitForBatchesBehind();
  if (used_ > 0)
    WriteOutHere(used_);
  used_ = 0;
  if (int code = file_->Close())
    throw IoFailure{IoOperation::CloseOutput, code, input_line_};
}

void LineWriter::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), capacity_ - used_);
    const std::size_t before = used_;
    std::memcpy(buffer_ + used_, bytes.data(), take);
    used_ += take;
    NoteCompletedUnits(before);
    bytes.remove_prefix(take);
    if (used_ == capacity_)
      SendOut(capacity_);
  }
}

void LineWriter::SendOut(std::size_t size) {
  if (size == 0)
    return;
  if (worker_)
    HandToWorker(size);
  else
    WriteOutHere(size);
  std::memmove(buffer_, buffer_ + size, used_ - size);
  used_ -= size;
}

void LineWriter::WriteOutHere(std::size_t size) {
  if (std::optional<IoFailure> failure = WriteOut(filling_, size, input_line_))
    throw *failure;
}

void LineWriter::HandToWorker(std::size_t size) {
  if (behind_ == batches_behind_.size())
    TakeBackOldest();
  Batch* const full =
      &batches_behind_[(oldest_ + behind_) % batches_behind_.size()];
  std::memcpy(full->bytes.get(), buffer_, size);
  std::copy_n(unit_lines_, size / kWriteUnit, full->unit_lines.get());
  full->size = size;
  full->failure.reset();
  // Queuing can run out of memory, and the ring is then as it was.
  worker_->Start([this, full] { WriteBehind(full); });
  ++behind_;
}

// Every unit handed to the worker is whole, so no report needs the line
// the run has reached by then.
void LineWriter::WriteBehind(Batch* batch) {
  if (worker_stopped_)
    return;
  batch->failure = WriteOut(*batch, batch->size, 0);
  worker_stopped_ = batch->failure.has_value();
}

// The failure stays with its batch, which is never taken back, so every
// later wait throws it again.
void LineWriter::TakeBackOldest() {
  worker_->WaitUntilUnfinished(behind_ - 1);
  if (const std::optional<IoFailure>& failure =
          batches_behind_[oldest_].failure)
    throw *failure;
  oldest_ = (oldest_ + 1) % batches_behind_.size();
  --behind_;
}

void LineWriter::WaitForBatchesBehind() {
  while (behind_ > 0)
    TakeBackOldest();
}

// A short write is continued, since pipes and terminals may take output in
// pieces. A write that fails or moves nothing may have failed for the size
// of the call alone (FUSE and network file systems fail whole requests), so
// the rest is written again one unit per call from where it stopped: the
// first unit that fails then fails exactly as it would have when written
// alone. Such a unit is reported as a write carried out only in part (the
// disk is full) when part of it went out or the write moved nothing, and
// with the failure's own code otherwise.
std::optional<IoFailure> LineWriter::WriteOut(const Batch& batch,
                                              std::size_t size,
                                              std::uint64_t line_now) const {
  std::size_t done = 0;
  bool by_unit = false;
  while (done < size) {
    const std::size_t unit_end = (done / kWriteUnit + 1) * kWriteUnit;
    const std::size_t want =
        by_unit ? std::min(size, unit_end) - done : size - done;
    IoResult result = file_->Write(batch.bytes.get() + done, want);
    if (result.code == 0 && result.bytes > 0) {
      done += result.bytes;
      continue;
    }
    if (done + want > unit_end) {
      by_unit = true;  // the call spanned more than the unit it stopped in
      continue;
    }
    const std::size_t unit = done / kWriteUnit;
    const bool in_part = done % kWriteUnit != 0 || result.code == 0;
    const bool whole_unit = (unit + 1) * kWriteUnit <= size;
    return IoFailure{IoOperation::WriteOutput,
                     in_part ? kDiskFullCode : result.code,
                     whole_unit ? batch.unit_lines[unit] : line_now};
  }
  return std::nullopt;
}

}  // namespace vunda
