// The fastest run a write size allows, converting nothing: writes BYTES
// bytes of INPUT (the size of vunda's output, going round the input again
// if needed) to OUTPUT in writes of UNIT bytes (by default the listing's
// write unit, then read in blocks of vunda's batch); with another UNIT, a
// block copy that reads and writes UNIT bytes at a time. With UNIT
// "behind", vunda's own reads and line writer, writing behind on its
// worker thread, given the bytes as they are read: a run that converts
// nothing. With UNIT "replace", the block copy that an in-place run's
// replacement comes to: to a new file beside OUTPUT, flushed, renamed
// over OUTPUT, and the rename flushed.
//   write_floor INPUT OUTPUT BYTES [UNIT|behind|replace]

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "linefile/line_reader.h"
#include "linefile/line_writer.h"
#include "platform/worker.h"

namespace {

// Reads the next block of at most `size` bytes, of at most `left` bytes,
// going round to the input's start at its end; 0 where it cannot.
ssize_t ReadRound(int in, char* block, std::size_t size, long long left) {
  ssize_t got = read(in, block, size);
  if (got == 0 && lseek(in, 0, SEEK_SET) == 0)
    got = read(in, block, size);
  if (got <= 0)
    return 0;
  return got > left ? left : got;
}

class DescriptorOutput : public vunda::OutputFile {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  vunda::IoResult Write(const char* data, std::size_t size) override {
    const ssize_t written = write(fd_, data, size);
    if (written < 0)
      return {0, errno};
    return {std::size_t(written), 0};
  }
  int Close() override { return close(fd_) == 0 ? 0 : errno; }

 private:
  int fd_;
};

int WriteBehind(int in, int out, long long left) {
  const std::unique_ptr<vunda::Worker> worker = vunda::MakeWorker();
  DescriptorOutput output(out);
  vunda::LineWriter writer(&output, vunda::LineWriter::kDefaultBatchUnits,
                           worker.get());
  std::vector<char> block(vunda::LineReader::kDefaultBufferSize);
  while (left > 0) {
    const ssize_t got = ReadRound(in, block.data(), block.size(), left);
    if (got == 0)
      return 1;
    writer.WritePiece(std::string_view(block.data(), got));
    left -= got;
  }
  writer.Close();
  return 0;
}

// With `durable`, the file is flushed to disk before it is closed.
int WriteInUnits(int in, int out, long long left, ssize_t unit_size,
                 bool durable = false) {
  constexpr ssize_t kUnit = vunda::LineWriter::kWriteUnit;
  std::vector<char> block(unit_size == kUnit ? vunda::LineWriter::kBatchBytes
                                             : unit_size);
  while (left > 0) {
    const ssize_t got = ReadRound(in, block.data(), block.size(), left);
    if (got == 0)
      return 1;
    for (ssize_t done = 0; done < got; done += unit_size) {
      const ssize_t unit = got - done < unit_size ? got - done : unit_size;
      if (write(out, block.data() + done, unit) != unit)
        return 1;
    }
    left -= got;
  }
  if (durable && fsync(out) != 0)
    return 1;
  return close(out) == 0 ? 0 : 1;
}

// Writes a new file beside `target` in 64 KiB blocks, flushes it, renames
// it over `target` and flushes the rename.
int ReplaceDurably(int in, const std::string& target, long long left) {
  const std::string beside = target + ".new";
  const int out = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0 || WriteInUnits(in, out, left, 65536, true) != 0 ||
      rename(beside.c_str(), target.c_str()) != 0)
    return 1;
  const std::string directory = target.substr(0, target.rfind('/') + 1);
  const int dir = open(directory.empty() ? "." : directory.c_str(),
                       O_RDONLY | O_DIRECTORY);
  const bool flushed = dir >= 0 && fsync(dir) == 0;
  if (dir >= 0)
    close(dir);
  return flushed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(
        stderr, "usage: write_floor INPUT OUTPUT BYTES [UNIT|behind|replace]\n");
    return 2;
  }
  const bool behind = argc == 5 && std::strcmp(argv[4], "behind") == 0;
  const bool replace = argc == 5 && std::strcmp(argv[4], "replace") == 0;
  const ssize_t unit_size = argc == 5 && !behind && !replace
                                ? std::atol(argv[4])
                                : vunda::LineWriter::kWriteUnit;
  if (unit_size <= 0)
    return 2;
  const long long bytes = std::atoll(argv[3]);
  const int in = open(argv[1], O_RDONLY);
  if (in < 0)
    return 1;
  if (replace)
    return ReplaceDurably(in, argv[2], bytes);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0)
    return 1;
  try {
    return behind ? WriteBehind(in, out, bytes)
                  : WriteInUnits(in, out, bytes, unit_size);
  } catch (const vunda::IoFailure&) {
    return 1;
  }
}
