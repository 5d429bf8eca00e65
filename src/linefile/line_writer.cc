#include "linefile/line_writer.h"

#include <algorithm>
#include <cstring>

#include "linefile/io_failure.h"

namespace vunda {

// Copies `size` bytes. Pieces of any length are mostly short (a record's
// tail, a narrow line's columns); two overlapping fixed-size copies move
// up to 32 bytes without a call.
void LineWriter::Appender::CopyBytes(char* to, const char* from,
                                     std::size_t size) {
  if (size > 32) {
    std::memcpy(to, from, size);
  } else if (size >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    // One to three bytes: the first, the middle and the last.
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

LineWriter::LineWriter(OutputFile* file, std::size_t batch_units)
    : file_(file),
      capacity_(std::max<std::size_t>(batch_units, 1) * kWriteUnit),
      buffer_(new char[capacity_ + Appender::kFixedRoom]),
      unit_lines_(new std::uint64_t[capacity_ / kWriteUnit + 1]) {}

void LineWriter::WriteLine(std::string_view line) {
  Appender out(this);
  out.Bytes(line);
  out.EndLine();
}

void LineWriter::Appender::MakeRoom() {
  writer_->WriteOutCompleteUnits();
  out_ = buffer_ + writer_->used_;
}

void LineWriter::Appender::PutThroughWriter(std::string_view bytes) {
  HandOver();
  writer_->Put(bytes);
  out_ = line_start_ = buffer_ + writer_->used_;
}

void LineWriter::WriteOutCompleteUnits() {
  const std::size_t complete = used_ - used_ % kWriteUnit;
  if (complete == 0)
    return;
  WriteOut(complete);
  std::memmove(buffer_.get(), buffer_.get() + complete, used_ - complete);
  used_ -= complete;
}

void LineWriter::Close() {
  if (used_ > 0)
    WriteOut(used_);
  used_ = 0;
  if (int code = file_->Close())
    throw IoFailure{IoOperation::CloseOutput, code, input_line_};
}

void LineWriter::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), capacity_ - used_);
    const std::size_t before = used_;
    std::memcpy(buffer_.get() + used_, bytes.data(), take);
    used_ += take;
    NoteCompletedUnits(before);
    bytes.remove_prefix(take);
    if (used_ == capacity_) {
      WriteOut(capacity_);
      used_ = 0;
    }
  }
}

// A short write is continued, since pipes and terminals may take output in
// pieces. A write that fails or moves nothing may have failed for the size
// of the call alone (FUSE and network file systems fail whole requests), so
// the rest is written again one unit per call from where it stopped: the
// first unit that fails then fails exactly as it would have when written
// alone. Such a unit is reported as a write carried out only in part (the
// disk is full) when part of it went out or the write moved nothing, and
// with the failure's own code otherwise.
void LineWriter::WriteOut(std::size_t size) {
  std::size_t done = 0;
  bool by_unit = false;
  while (done < size) {
    const std::size_t unit_end = (done / kWriteUnit + 1) * kWriteUnit;
    const std::size_t want =
        by_unit ? std::min(size, unit_end) - done : size - done;
    IoResult result = file_->Write(buffer_.get() + done, want);
    if (result.code == 0 && result.bytes > 0) {
      done += result.bytes;
      continue;
    }
    if (done + want > unit_end) {
      by_unit = true;  // the call spanned more than the unit it stopped in
      continue;
    }
    ThrowWriteFailure(done, result.code);
  }
}

void LineWriter::ThrowWriteFailure(std::size_t done, int code) {
  const std::size_t unit = done / kWriteUnit;
  const bool in_part = done % kWriteUnit != 0 || code == 0;
  const bool complete_unit = (unit + 1) * kWriteUnit <= used_;
  throw IoFailure{IoOperation::WriteOutput, in_part ? kDiskFullCode : code,
                  complete_unit ? unit_lines_[unit] : input_line_};
}

}  // namespace vunda
