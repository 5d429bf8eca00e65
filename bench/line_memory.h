#ifndef VUNDA_BENCH_LINE_MEMORY_H_
#define VUNDA_BENCH_LINE_MEMORY_H_

#include <string>

namespace vunda::bench {

// The check that memory stays the same for lines of any length: vunda's
// peak memory on `megabytes` of one wide line, and on a line as long made
// of pieces ended by LF alone, against its peak on a listing of short
// lines of that size, which has the same reads and writes behind. Each
// figure is the median of a few runs, which differ by some hundred KiB; a
// line held whole would take as much more as the line is long. Prints the
// figures; false when a long line took more than kLongLineAllowanceKib
// over the short lines. Files go into `dir`.
inline constexpr long kLongLineAllowanceKib = 1024;
bool CheckLineMemory(const std::string& vunda, const std::string& dir,
                     int megabytes);

}  // namespace vunda::bench

#endif  // VUNDA_BENCH_LINE_MEMORY_H_
