#include "linefile/line_reader.h"

#include <cstring>

#include "linefile/io_failure.h"

namespace vunda {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';

}  // namespace

LineReader::LineReader(InputFile* file, std::size_t buffer_size)
    : file_(file), buffer_(new char[buffer_size]), capacity_(buffer_size) {}

bool LineReader::Fill() {
  // The end of the file is final: a terminal or a growing file would
  // otherwise yield more after it.
  if (at_file_end_)
    return false;
  IoResult result = file_->Read(buffer_.get(), capacity_);
  if (result.code != 0)
    throw IoFailure{IoOperation::ReadInput, result.code, lines_read_ + 1};
  pos_ = 0;
  end_ = result.bytes;
  // Nothing from the first Ctrl-Z on is ever read, so one search a buffer
  // finds where the data ends.
  const void* ctrl_z = std::memchr(buffer_.get(), kCtrlZ, end_);
  data_end_ = ctrl_z ? static_cast<const char*>(ctrl_z) - buffer_.get() : end_;
  at_file_end_ = end_ == 0;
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

std::string_view LineReader::ReadLine() {
  SkipLineFeedAfterCr();
  long_line_.clear();
  while (pos_ < end_ || Fill()) {
    const char* begin = buffer_.get() + pos_;
    const std::size_t available = data_end_ - pos_;
    const char* cr =
        static_cast<const char*>(std::memchr(begin, kCr, available));
    if (!cr && data_end_ == end_) {
      long_line_.append(begin, available);
      pos_ = end_;
      continue;
    }
    // The line ends at its CR, or else at the Ctrl-Z, which stays unread.
    const std::size_t length = cr ? cr - begin : available;
    pos_ += length;
    if (cr) {
      ++pos_;
      after_cr_ = true;
    }
    ++lines_read_;
    if (long_line_.empty())  // the whole line lies in the buffer
      return std::string_view(begin, length);
    long_line_.append(begin, length);
    return long_line_;
  }
  ++lines_read_;
  return long_line_;
}

void LineReader::Close() {
  if (int code = file_->Close())
    throw IoFailure{IoOperation::CloseInput, code, lines_read_};
}

}  // namespace vunda
