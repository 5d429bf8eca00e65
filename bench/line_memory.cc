#include "bench/line_memory.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/listing_generator.h"
#include "bench/measure.h"

namespace vunda::bench {

namespace {

// Writes `line_start`, then `filler` repeated to `megabytes`, without ever
// holding the file in memory.
void WriteLongFile(const std::string& path, const std::string& line_start,
                   const std::string& filler, int megabytes) {
  std::ofstream out(path, std::ios::binary);
  out << line_start;
  std::string block;
  while (block.size() < (1u << 20))
    block += filler;
  block.resize(1u << 20);
  for (int i = 0; i < megabytes; ++i)
    out << block;
}

// The median peak of a few runs of vunda over `input`.
long PeakOf(const std::string& vunda, const std::string& input,
            const std::string& dir) {
  constexpr int kRuns = 5;
  std::vector<double> peaks;
  for (int run = 0; run < kRuns; ++run)
    peaks.push_back(
        Measure({vunda, input, dir + "/memory.out"}, "/dev/null").peak_kib);
  return static_cast<long>(Median(peaks));
}

}  // namespace

bool CheckLineMemory(const std::string& vunda, const std::string& dir,
                     int megabytes) {
  const std::string path = dir + "/memory.lst";
  std::ofstream(path, std::ios::binary)
      << GenerateListing(std::size_t(megabytes) << 20);
  const long short_lines = PeakOf(vunda, path, dir);
  std::printf("%d MB of short lines     peak RSS %ld KiB\n", megabytes,
              short_lines);
  const struct {
    const char* name;
    const char* start;
    const char* filler;
  } long_lines[] = {
      {"one wide line", "QKEY-000000001", "field and tail bytes "},
      // Its first line ends in CR LF, so that it is no file of LF-ended
      // lines, which the run refuses.
      {"one line of LFs", "* head\r\n", "a piece ended by LF alone\n"},
  };
  bool flat = true;
  for (const auto& line : long_lines) {
    WriteLongFile(path, line.start, line.filler, megabytes);
    const long peak = PeakOf(vunda, path, dir);
    const bool within = peak - short_lines <= kLongLineAllowanceKib;
    std::printf("%d MB, %-16s peak RSS %ld KiB (%+ld KiB over short lines)%s\n",
                megabytes, line.name, peak, peak - short_lines,
                within ? "" : ": grows with the line");
    flat = flat && within;
  }
  std::filesystem::remove(path);
  std::filesystem::remove(dir + "/memory.out");
  std::printf("memory for lines of any length: %s (allowance %ld KiB)\n",
              flat ? "the same" : "GROWS", kLongLineAllowanceKib);
  return flat;
}

}  // namespace vunda::bench
