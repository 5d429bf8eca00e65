#ifndef VUNDA_LINEFILE_CR_MARKS_H_
#define VUNDA_LINEFILE_CR_MARKS_H_

#include <cstddef>
#include <cstdint>

#include "linefile/line_bytes.h"

namespace vunda {

// A read's CRs as bits, 64 bytes to a word: bit i of word w is set when
// byte 64 * w + i is a CR. Marking a whole read at once, with vector
// compares where the processor has them, and then finding each line's end
// with a bit scan costs about half what a search of each line's bytes
// does, and the scan needs no call.
inline constexpr std::size_t kBytesPerMarkWord = 64;

// Sets `marks[0]` to `marks[words - 1]` from the `words * 64` bytes at
// `bytes`, and returns whether any of those bytes is a Ctrl-Z: the same
// pass tells whether the input may end in a read, which then needs no
// search of its own where it does not. With SSE2 compares on x86-64, byte
// by byte elsewhere; both forms are tested (the second in a build without
// SSE2).
bool MarkCarriageReturns(const char* bytes, std::size_t words,
                         std::uint64_t* marks);

}  // namespace vunda

#endif  // VUNDA_LINEFILE_CR_MARKS_H_
