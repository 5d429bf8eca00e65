// The fastest run a write size allows, converting nothing: writes BYTES
// bytes of INPUT (the size of vunda's output, going round the input again
// if needed) to OUTPUT in writes of UNIT bytes (by default the listing's
// write unit, then read in blocks of vunda's batch); with another UNIT, a
// block copy that reads and writes UNIT bytes at a time.
//   write_floor INPUT OUTPUT BYTES [UNIT]

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "linefile/line_writer.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: write_floor INPUT OUTPUT BYTES [UNIT]\n");
    return 2;
  }
  constexpr ssize_t kUnit = vunda::LineWriter::kWriteUnit;
  const ssize_t unit_size = argc == 5 ? std::atol(argv[4]) : kUnit;
  if (unit_size <= 0)
    return 2;
  const int in = open(argv[1], O_RDONLY);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0)
    return 1;
  long long left = std::atoll(argv[3]);
  std::vector<char> block(unit_size == kUnit ? vunda::LineWriter::kBatchBytes
                                             : unit_size);
  while (left > 0) {
    ssize_t got = read(in, block.data(), block.size());
    if (got == 0 && lseek(in, 0, SEEK_SET) == 0)
      got = read(in, block.data(), block.size());
    if (got <= 0)
      return 1;
    if (got > left)
      got = left;
    for (ssize_t done = 0; done < got; done += unit_size) {
      const ssize_t unit = got - done < unit_size ? got - done : unit_size;
      if (write(out, block.data() + done, unit) != unit)
        return 1;
    }
    left -= got;
  }
  return close(out) == 0 ? 0 : 1;
}
