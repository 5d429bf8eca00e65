#include "linefile/line_reader.h"

#include <algorithm>
#include <cstring>

#include "linefile/io_failure.h"

namespace vunda {

namespace {

std::size_t MarkWords(std::size_t bytes) {
  return (bytes + kBytesPerMarkWord - 1) / kBytesPerMarkWord;
}

}  // namespace

// The buffer starts zeroed: the last mark word is made from all its bytes,
// those past the end of the data included, and none may be unwritten.
LineReader::LineReader(InputFile* file, std::size_t buffer_size)
    : file_(file),
      capacity_(std::max<std::size_t>(buffer_size, 1)),
      buffer_(new char[MarkWords(capacity_) * kBytesPerMarkWord]()),
      marks_(new std::uint64_t[MarkWords(capacity_) + 1]) {
  MarkFrom(0);
}

bool LineReader::MarkFrom(std::size_t from) {
  const std::size_t first = from / kBytesPerMarkWord;
  const std::size_t end = MarkWords(end_);
  const bool ctrl_z =
      MarkCarriageReturns(buffer_.get() + first * kBytesPerMarkWord,
                          end - first, marks_.get() + first);
  marks_[end] = 1;
  return ctrl_z;
}

bool LineReader::Fill() {
  // The end of the file is final: a terminal or a growing file would
  // otherwise yield more after it. Nothing after a Ctrl-Z is ever read.
  if (at_file_end_ || data_end_ < end_)
    return false;
  // Where the bytes whose marks change begin: the read's, and those of
  // the rest of the buffer when it moves.
  std::size_t changed = end_;
  if (pos_ == end_) {
    pos_ = end_ = data_end_ = changed = 0;
  } else if (end_ == capacity_) {
    // Keep the unread rest of the buffer, moved to its start.
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    data_end_ = end_;
    pos_ = changed = 0;
  }
  const IoResult result = file_->Read(buffer_.get() + end_, capacity_ - end_);
  if (result.code != 0)
    throw IoFailure{IoOperation::ReadInput, result.code,
                    lines_read_ + (in_long_line_ ? 0 : 1)};
  at_file_end_ = result.bytes == 0;
  const char* fresh = buffer_.get() + end_;
  end_ += result.bytes;
  // Where marking met a Ctrl-Z, which may also be in the bytes around the
  // read's, a search of the read's own finds where the data ends.
  const void* ctrl_z =
      MarkFrom(changed) ? std::memchr(fresh, kCtrlZ, result.bytes) : nullptr;
  data_end_ = ctrl_z ? static_cast<const char*>(ctrl_z) - buffer_.get() : end_;
  return !at_file_end_;
}

void LineReader::SkipLineFeedAfterCr() {
  if (!after_cr_)
    return;
  if (pos_ < end_ || Fill()) {
    if (buffer_[pos_] == kLf)
      ++pos_;
  }
  after_cr_ = false;
}

bool LineReader::AtEnd() {
  SkipLineFeedAfterCr();
  if (pos_ == end_ && !Fill())
    return true;
  return pos_ == data_end_;
}

// A line ends at its CR, or at the Ctrl-Z, which stays unread.
bool LineReader::TakeLineEndingInBuffer(LinePiece* piece) {
  const std::size_t cr = NextCr(pos_);
  const bool found = cr < data_end_;
  if (!found && data_end_ == end_)
    return false;
  *piece = {std::string_view(buffer_.get() + pos_, cr - pos_), true};
  pos_ = cr;
  if (found) {
    ++pos_;
    // The LF that may follow is skipped now when it is at hand, else
    // once the next read shows it, so that a line ended by CR alone is
    // never held back waiting for the next byte.
    if (pos_ < data_end_ && buffer_[pos_] == kLf)
      ++pos_;
    else
      after_cr_ = pos_ == end_;
  }
  in_long_line_ = false;
  return true;
}

LinePiece LineReader::ReadLine() {
  SkipLineFeedAfterCr();
  LinePiece piece;
  while (!TakeLineEndingInBuffer(&piece)) {
    // The line fills the buffer, or the file ends without a terminator.
    const bool full = end_ - pos_ == capacity_;
    if (full || !Fill()) {
      piece = {std::string_view(buffer_.get() + pos_, end_ - pos_), !full};
      in_long_line_ = full;
      pos_ = end_;
      break;
    }
  }
  ++lines_read_;
  return piece;
}

LinePiece LineReader::ReadMore() {
  LinePiece piece;
  if ((pos_ < end_ || Fill()) && TakeLineEndingInBuffer(&piece))
    return piece;
  piece = {std::string_view(buffer_.get() + pos_, end_ - pos_), at_file_end_};
  in_long_line_ = !piece.last;
  pos_ = end_;
  return piece;
}

void LineReader::Close() {
  if (int code = file_->Close())
    throw IoFailure{IoOperation::CloseInput, code, lines_read_};
}

}  // namespace vunda
