#ifndef VUNDA_LINEFILE_FAKE_FILES_H_
#define VUNDA_LINEFILE_FAKE_FILES_H_

// In-memory files for tests: they serve or record bytes and fail on demand.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "linefile/file_port.h"

namespace vunda {

class FakeInputFile : public InputFile {
 public:
  explicit FakeInputFile(std::string content, std::size_t chunk = 1 << 20)
      : content_(std::move(content)), chunk_(chunk) {}

  IoResult Read(char* buffer, std::size_t capacity) override {
    if (++reads_ == fail_read_ || offset_ == fail_offset_)
      return {0, fail_code_};
    const std::size_t n = std::min(
        {capacity, chunk_, content_.size() - offset_, fail_offset_ - offset_});
    std::memcpy(buffer, content_.data() + offset_, n);
    offset_ += n;
    return {n, 0};
  }
  int Close() override { return close_code_; }

  // Makes the `nth` read (counting from 1) fail with `code`.
  void FailRead(int nth, int code) { fail_read_ = nth, fail_code_ = code; }
  // Makes the read that starts at byte `offset` fail with `code`; reads
  // before it stop there.
  void FailReadAt(std::size_t offset, int code) {
    fail_offset_ = offset, fail_code_ = code;
  }
  void FailClose(int code) { close_code_ = code; }
  int reads() const { return reads_; }

 private:
  std::string content_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
  int reads_ = 0;
  int fail_read_ = 0;
  std::size_t fail_offset_ = static_cast<std::size_t>(-1);
  int fail_code_ = 0;
  int close_code_ = 0;
};

// How a fake output fails at its fault offset: a write that reaches the
// offset stops there and the next one fails, as when a disk fills; the
// same, but the writes after the failing one succeed, as when another
// process frees room on the full disk; or every call that reaches past
// the offset fails as a whole, moving nothing, as FUSE and network file
// systems fail a request.
enum class WriteFault { StopsThere, StopsOnce, FailsWholeCall };

class FakeOutputFile : public OutputFile {
 public:
  // Appends what is written to `*sink` when given, else keeps it itself.
  explicit FakeOutputFile(std::string* sink = nullptr)
      : written_(sink ? sink : &own_) {}

  IoResult Write(const char* data, std::size_t size) override {
    write_sizes_.push_back(size);
    if (written_->size() == fail_at_ || (fault_ == WriteFault::FailsWholeCall &&
                                         written_->size() + size > fail_at_)) {
      if (fault_ == WriteFault::StopsOnce)
        fail_at_ = kNever;
      return {0, fail_code_};
    }
    size = std::min({size, max_write_, fail_at_ - written_->size()});
    written_->append(data, size);
    return {size, 0};
  }
  int Close() override {
    closed_ = true;
    return close_code_;
  }

  // Writes fail at byte `offset` as `fault` says, with `code`, or move
  // nothing when it is 0.
  void FailAt(std::size_t offset, int code,
              WriteFault fault = WriteFault::StopsThere) {
    fail_at_ = offset, fail_code_ = code, fault_ = fault;
  }
  // Every write moves at most `bytes`, as a pipe may take a write in parts.
  void LimitWrites(std::size_t bytes) { max_write_ = bytes; }
  void FailClose(int code) { close_code_ = code; }

  const std::string& written() const { return *written_; }
  // The size asked for by each write, in order.
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }
  bool closed() const { return closed_; }

 private:
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

  std::string own_;
  std::string* written_;
  std::vector<std::size_t> write_sizes_;
  std::size_t fail_at_ = kNever;
  int fail_code_ = 0;
  WriteFault fault_ = WriteFault::StopsThere;
  std::size_t max_write_ = kNever;
  int close_code_ = 0;
  bool closed_ = false;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_FAKE_FILES_H_
