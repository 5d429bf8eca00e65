#include "linefile/line_reader.h"

#include <algorithm>
#include <cstring>

#include "linefile/io_failure.h"

namespace vunda {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';

}  // namespace

LineReader::LineReader(InputFile* file, std::size_t buffer_size)
    : file_(file),
      buffer_(new char[std::max<std::size_t>(buffer_size, 1)]),
      capacity_(std::max<std::size_t>(buffer_size, 1)) {}

bool LineReader::Fill() {
  // The end of the file is final: a terminal or a growing file would
  // otherwise yield more after it. Nothing after a Ctrl-Z is ever read.
  if (at_file_end_ || data_end_ < end_)
    return false;
  if (pos_ == end_) {
    pos_ = end_ = data_end_ = 0;
  } else if (end_ == capacity_) {
    // Keep the unread rest of the buffer, moved to its start.
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    data_end_ = end_;
    pos_ = 0;
  }
  const IoResult result = file_->Read(buffer_.get() + end_, capacity_ - end_);
  if (result.code != 0)
    throw IoFailure{IoOperation::ReadInput, result.code,
                    lines_read_ + (in_long_line_ ? 0 : 1)};
  at_file_end_ = result.bytes == 0;
  const char* fresh = buffer_.get() + end_;
  end_ += result.bytes;
  // One search of the new bytes finds where the data ends.
  const void* ctrl_z = std::memchr(fresh, kCtrlZ, result.bytes);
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
  const char* begin = buffer_.get() + pos_;
  const std::size_t available = data_end_ - pos_;
  const char* cr = static_cast<const char*>(std::memchr(begin, kCr, available));
  if (!cr && data_end_ == end_)
    return false;
  const std::size_t length = cr ? cr - begin : available;
  *piece = {std::string_view(begin, length), true};
  pos_ += length;
  if (cr) {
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
