// The short form of the benchmark's memory check, for CI: vunda's peak
// memory on lines of 50 MB against short lines; exits 1 when it grows
// with the line.
//   vunda_memory_check VUNDA [MEGABYTES]

#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/line_memory.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vunda_memory_check VUNDA [MEGABYTES]\n");
    return 2;
  }
  // A run's peak includes what this process had resident when it forked.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  char pattern[] = "/var/tmp/vunda-memory-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const bool flat = vunda::bench::CheckLineMemory(
      argv[1], dir, argc > 2 ? std::atoi(argv[2]) : 50);
  std::filesystem::remove_all(dir);
  return flat ? 0 : 1;
}
