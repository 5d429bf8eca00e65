#include "linefile/cr_marks.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VUNDA_CR_MARKS_SSE2 1
#endif

namespace vunda {

namespace {

constexpr char kCr = '\r';

#ifdef VUNDA_CR_MARKS_SSE2
// The marks of 16 bytes, one compare and one mask move.
std::uint64_t MarksOf16(const char* bytes, __m128i crs) {
  const __m128i chunk =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, crs)));
}

std::uint64_t MarksOfWord(const char* bytes) {
  const __m128i crs = _mm_set1_epi8(kCr);
  return MarksOf16(bytes, crs) | MarksOf16(bytes + 16, crs) << 16 |
         MarksOf16(bytes + 32, crs) << 32 | MarksOf16(bytes + 48, crs) << 48;
}
#else
std::uint64_t MarksOfWord(const char* bytes) {
  std::uint64_t marks = 0;
  for (std::size_t i = 0; i < kBytesPerMarkWord; ++i)
    marks |= std::uint64_t{bytes[i] == kCr} << i;
  return marks;
}
#endif

}  // namespace

void MarkCarriageReturns(const char* bytes, std::size_t words,
                         std::uint64_t* marks) {
  for (std::size_t w = 0; w < words; ++w)
    marks[w] = MarksOfWord(bytes + w * kBytesPerMarkWord);
}

}  // namespace vunda
