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
    if (++reads_ == fail_read_)
      return {0, fail_code_};
    const std::size_t n =
        std::min({capacity, chunk_, content_.size() - offset_});
    std::memcpy(buffer, content_.data() + offset_, n);
    offset_ += n;
    return {n, 0};
  }
  int Close() override { return close_code_; }

  // Makes the `nth` read (counting from 1) fail with `code`.
  void FailRead(int nth, int code) { fail_read_ = nth, fail_code_ = code; }
  void FailClose(int code) { close_code_ = code; }
  int reads() const { return reads_; }

 private:
  std::string content_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
  int reads_ = 0;
  int fail_read_ = 0;
  int fail_code_ = 0;
  int close_code_ = 0;
};

class FakeOutputFile : public OutputFile {
 public:
  // Appends what is written to `*sink` when given, else keeps it itself.
  explicit FakeOutputFile(std::string* sink = nullptr)
      : written_(sink ? sink : &own_) {}

  IoResult Write(const char* data, std::size_t size) override {
    ++writes_;
    if (writes_ == fail_write_)
      return {0, fail_code_};
    if (writes_ == partial_write_)
      size = std::min(size, partial_bytes_);
    written_->append(data, size);
    write_sizes_.push_back(size);
    return {size, 0};
  }
  int Close() override {
    closed_ = true;
    return close_code_;
  }

  void FailWrite(int nth, int code) { fail_write_ = nth, fail_code_ = code; }
  // Makes the `nth` write move at most `bytes` bytes, without a code.
  void ShortenWrite(int nth, std::size_t bytes) {
    partial_write_ = nth, partial_bytes_ = bytes;
  }
  void FailClose(int code) { close_code_ = code; }

  const std::string& written() const { return *written_; }
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }
  bool closed() const { return closed_; }

 private:
  std::string own_;
  std::string* written_;
  std::vector<std::size_t> write_sizes_;
  int writes_ = 0;
  int fail_write_ = 0;
  int fail_code_ = 0;
  int partial_write_ = 0;
  std::size_t partial_bytes_ = 0;
  int close_code_ = 0;
  bool closed_ = false;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_FAKE_FILES_H_
