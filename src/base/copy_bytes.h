#ifndef VUNDA_BASE_COPY_BYTES_H_
#define VUNDA_BASE_COPY_BYTES_H_

#include <cstddef>
#include <cstring>

namespace vunda {

// Copies `size` bytes, which are mostly few: a held-back narrow line, a
// record's tail, a narrow line's columns. Up to 96 bytes go in two or
// three overlapping moves of a size known when compiled, never past
// `to + size`: no call, and no string instruction, whose start costs more
// than such a copy.
[[gnu::always_inline]] inline void CopyBytes(char* to, const char* from,
                                             std::size_t size) {
  if (size > 96) {
    std::memcpy(to, from, size);
  } else if (size > 32) {
    std::memcpy(to, from, 32);
    if (size > 64)
      std::memcpy(to + 32, from + 32, 32);
    std::memcpy(to + size - 32, from + size - 32, 32);
  } else if (size >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    // One to three bytes: the first, the middle and the last.
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

}  // namespace vunda

#endif  // VUNDA_BASE_COPY_BYTES_H_
