/*
 * Buffers the start of an input, judges line ends from it, then replays it. ReadAhead has to run
 * before EndsLinesInLfAlone, which looks only at the buffered bytes. Read drains the buffer first,
 * then gives a stored failure or end, and otherwise reads the file directly.
 */
#include "linefile/input_head.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "linefile/line_bytes.h"

namespace vunda {

InputHead::InputHead(InputFile* input)
    : input_(input), head_(new char[kLookAhead]) {}

void InputHead::ReadAhead() {
  while (size_ < kLookAhead) {
    const IoResult result =
        input_->Read(head_.get() + size_, kLookAhead - size_);
    if (result.code != 0) {
      failure_ = result.code;
      return;
    }
    if (result.bytes == 0) {
      ended_ = true;
      return;
    }
    // Earlier reads held neither byte, or the loop would have returned, so searching the new bytes
    // is enough.
    const std::string_view fresh(head_.get() + size_, result.bytes);
    size_ += result.bytes;
    constexpr char kLineEnds[] = {kCr, kCtrlZ};
    if (fresh.find_first_of(std::string_view(kLineEnds, 2)) !=
        std::string_view::npos)
      return;
  }
}

bool InputHead::EndsLinesInLfAlone() const {
  if (failure_ != 0)
    return false;  // the run's read is to fail, with its own report
  const std::string_view head(head_.get(), size_);
  // Without a Ctrl-Z, find gives npos and substr keeps the whole head.
  const std::string_view input = head.substr(0, head.find(kCtrlZ));
  return input.find(kCr) == std::string_view::npos &&
         input.find(kLf) != std::string_view::npos;
}

IoResult InputHead::Read(char* buffer, std::size_t capacity) {
  if (served_ == size_) {
    // Clearing the code reports the failure once; the next call reads the file again.
    if (failure_ != 0)
      return {0, std::exchange(failure_, 0)};
    if (ended_)
      return {0, 0};
    const IoResult result = input_->Read(buffer, capacity);
    ended_ = result.code == 0 && result.bytes == 0;
    return result;
  }
  const std::size_t n = std::min(capacity, size_ - served_);
  std::memcpy(buffer, head_.get() + served_, n);
  served_ += n;
  return {n, 0};
}

}  // namespace vunda
