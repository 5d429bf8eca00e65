#include "linefile/line_reader.h"

#include <cstring>

#include "linefile/io_failure.h"

namespace vunda {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';

// The first CR or Ctrl-Z in [begin, begin + size), or nullptr.
const char* FindLineEnd(const char* begin, std::size_t size) {
  const void* cr = std::memchr(begin, kCr, size);
  const std::size_t before_cr =
      cr ? static_cast<const char*>(cr) - begin : size;
  const void* ctrl_z = std::memchr(begin, kCtrlZ, before_cr);
  if (ctrl_z)
    return static_cast<const char*>(ctrl_z);
  return static_cast<const char*>(cr);
}

}  // namespace

LineReader::LineReader(InputFile* file, std::size_t buffer_size)
    : file_(file), buffer_(new char[buffer_size]), capacity_(buffer_size) {}

bool LineReader::Fill() {
  IoResult result = file_->Read(buffer_.get(), capacity_);
  if (result.code != 0)
    throw IoFailure{IoOperation::ReadInput, result.code};
  pos_ = 0;
  end_ = result.bytes;
  return end_ > 0;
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
  return buffer_[pos_] == kCtrlZ;
}

std::string_view LineReader::ReadLine() {
  SkipLineFeedAfterCr();
  bool spans_buffers = false;
  long_line_.clear();
  while (pos_ < end_ || Fill()) {
    const char* begin = buffer_.get() + pos_;
    const std::size_t available = end_ - pos_;
    const char* stop = FindLineEnd(begin, available);
    if (!stop) {
      long_line_.append(begin, available);
      pos_ = end_;
      spans_buffers = true;
      continue;
    }
    const std::size_t length = stop - begin;
    pos_ += length;
    if (*stop == kCr) {
      ++pos_;
      after_cr_ = true;
    }
    ++lines_read_;
    if (!spans_buffers)
      return std::string_view(begin, length);
    long_line_.append(begin, length);
    return long_line_;
  }
  ++lines_read_;
  return long_line_;
}

void LineReader::Close() {
  if (int code = file_->Close())
    throw IoFailure{IoOperation::CloseInput, code};
}

}  // namespace vunda
