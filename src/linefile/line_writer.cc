#include "linefile/line_writer.h"

#include <cstring>

#include "linefile/io_failure.h"

namespace vunda {

void LineWriter::WriteLine(std::string_view line) {
  // Most lines fit in what is left of the unit: copy them in one piece.
  if (used_ + line.size() + 2 < kWriteUnit) {
    std::memcpy(buffer_.data() + used_, line.data(), line.size());
    used_ += line.size();
    buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
    return;
  }
  Put(line);
  Put("\r\n");
}

void LineWriter::Close() {
  if (used_ > 0)
    WriteOut(buffer_.data(), used_);
  used_ = 0;
  if (int code = file_->Close())
    throw IoFailure{IoOperation::CloseOutput, code};
}

void LineWriter::Put(std::string_view bytes) {
  while (used_ + bytes.size() >= kWriteUnit) {
    const std::size_t take = kWriteUnit - used_;
    std::memcpy(buffer_.data() + used_, bytes.data(), take);
    WriteOut(buffer_.data(), kWriteUnit);
    used_ = 0;
    bytes.remove_prefix(take);
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

// A short write is continued, since pipes and terminals may take a unit in
// pieces; a failure after part of the unit went out, or a write that moves
// nothing, is a write carried out only in part.
void LineWriter::WriteOut(const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    IoResult result = file_->Write(data + done, size - done);
    if (result.code != 0)
      throw IoFailure{IoOperation::WriteOutput,
                      done > 0 ? kDiskFullCode : result.code};
    if (result.bytes == 0)
      throw IoFailure{IoOperation::WriteOutput, kDiskFullCode};
    done += result.bytes;
  }
}

}  // namespace vunda
