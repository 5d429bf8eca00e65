#include "linefile/cr_marks.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace vunda {

#if defined(__SSE2__) || defined(_M_X64)

namespace {

// The marks of 16 bytes, one compare and one mask move; the compare with
// Ctrl-Z is gathered in `ctrl_zs`, tested once at the end.
std::uint64_t MarksOf16(const char* bytes, __m128i* ctrl_zs) {
  const __m128i chunk =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  *ctrl_zs =
      _mm_or_si128(*ctrl_zs, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(kCtrlZ)));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(kCr))));
}

}  // namespace

// SSE2, which every x86-64 processor has.
bool MarkCarriageReturns(const char* bytes, std::size_t words,
                         std::uint64_t* marks) {
  __m128i ctrl_zs = _mm_setzero_si128();
  for (std::size_t w = 0; w < words; ++w, bytes += kBytesPerMarkWord)
    marks[w] = MarksOf16(bytes, &ctrl_zs) |
               MarksOf16(bytes + 16, &ctrl_zs) << 16 |
               MarksOf16(bytes + 32, &ctrl_zs) << 32 |
               MarksOf16(bytes + 48, &ctrl_zs) << 48;
  return _mm_movemask_epi8(ctrl_zs) != 0;
}

#else

// Byte by byte, where the processor has no SSE2.
bool MarkCarriageReturns(const char* bytes, std::size_t words,
                         std::uint64_t* marks) {
  bool ctrl_z = false;
  for (std::size_t w = 0; w < words; ++w, bytes += kBytesPerMarkWord) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < kBytesPerMarkWord; ++i) {
      word |= std::uint64_t{bytes[i] == kCr} << i;
      ctrl_z |= bytes[i] == kCtrlZ;
    }
    marks[w] = word;
  }
  return ctrl_z;
}

#endif

}  // namespace vunda
