// The fastest run the 128-byte write unit allows: reads the input in large
// blocks and writes BYTES bytes of it (the size of vunda's output, going
// round the input again if needed) in 128-byte writes.
//   write_floor INPUT OUTPUT BYTES

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_floor INPUT OUTPUT BYTES\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0)
    return 1;
  long long left = std::atoll(argv[3]);
  std::vector<char> block(256 * 1024);
  while (left > 0) {
    ssize_t got = read(in, block.data(), block.size());
    if (got == 0 && lseek(in, 0, SEEK_SET) == 0)
      got = read(in, block.data(), block.size());
    if (got <= 0)
      return 1;
    if (got > left)
      got = left;
    for (ssize_t done = 0; done < got; done += 128) {
      const ssize_t unit = got - done < 128 ? got - done : 128;
      if (write(out, block.data() + done, unit) != unit)
        return 1;
    }
    left -= got;
  }
  return close(out) == 0 ? 0 : 1;
}
