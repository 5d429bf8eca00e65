#ifndef VUNDA_FUZZ_FUZZ_CHECK_H_
#define VUNDA_FUZZ_FUZZ_CHECK_H_

// What the fuzz targets share: a property check that stops the fuzzer with
// a message, and a whole conversion over in-memory files.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/run_driver.h"
#include "linefile/fake_files.h"

namespace vunda {

inline void Check(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
  }
}

// The fuzzer's inputs are at most 4096 bytes, so a read buffer of 8 KiB
// holds every line whole, without the cost of the run's larger one.
inline constexpr std::size_t kWholeLineBuffer = 8192;

// Converts `input`, served `chunk` bytes per underlying read, through a
// read buffer of `buffer` bytes (lines longer than it pass in pieces).
inline std::string Convert(std::string_view input,
                           SplitArrangement arrangement, std::size_t chunk,
                           std::size_t buffer = kWholeLineBuffer) {
  FakeInputFile in{std::string(input), chunk};
  FakeOutputFile out;
  Check(ConvertLines(&in, &out,
                     {.arrangement = arrangement, .read_buffer = buffer})
                .kind == RunEnd::Kind::Complete,
        "in-memory files never fail");
  return out.written();
}

}  // namespace vunda

#endif  // VUNDA_FUZZ_FUZZ_CHECK_H_
