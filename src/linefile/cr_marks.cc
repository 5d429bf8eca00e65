#include "linefile/cr_marks.h"

#include <array>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VUNDA_CR_MARKS_SSE2 1
// AVX2 and AVX-512 are not in every x86-64, so their forms are built for
// those instruction sets alone and chosen only where the processor says it
// has them.
#if defined(__GNUC__)
#include <immintrin.h>
#define VUNDA_CR_MARKS_AVX2 1
#define VUNDA_CR_MARKS_AVX512 1
#endif
#endif

namespace vunda {

namespace cr_marks_internal {

namespace {

bool MarkByBytes(const char* bytes, std::size_t words, std::uint64_t* marks) {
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

// Each vector form loads a chunk once, takes its marks, and gathers the
// compares with Ctrl-Z in `ctrl_zs`, which is tested once at the end.

#ifdef VUNDA_CR_MARKS_SSE2
// The marks of 16 bytes, one compare and one mask move.
std::uint64_t MarksOf16(const char* bytes, __m128i* ctrl_zs) {
  const __m128i chunk =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  *ctrl_zs =
      _mm_or_si128(*ctrl_zs, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(kCtrlZ)));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(kCr))));
}

bool MarkWithSse2(const char* bytes, std::size_t words, std::uint64_t* marks) {
  __m128i ctrl_zs = _mm_setzero_si128();
  for (std::size_t w = 0; w < words; ++w, bytes += kBytesPerMarkWord)
    marks[w] = MarksOf16(bytes, &ctrl_zs) |
               MarksOf16(bytes + 16, &ctrl_zs) << 16 |
               MarksOf16(bytes + 32, &ctrl_zs) << 32 |
               MarksOf16(bytes + 48, &ctrl_zs) << 48;
  return _mm_movemask_epi8(ctrl_zs) != 0;
}
#endif

#ifdef VUNDA_CR_MARKS_AVX2
// The marks of 32 bytes, one compare and one mask move.
__attribute__((target("avx2"))) std::uint64_t MarksOf32(const char* bytes,
                                                        __m256i* ctrl_zs) {
  const __m256i chunk =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  *ctrl_zs = _mm256_or_si256(
      *ctrl_zs, _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(kCtrlZ)));
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(kCr))));
}

__attribute__((target("avx2"))) bool MarkWithAvx2(const char* bytes,
                                                  std::size_t words,
                                                  std::uint64_t* marks) {
  __m256i ctrl_zs = _mm256_setzero_si256();
  for (std::size_t w = 0; w < words; ++w, bytes += kBytesPerMarkWord)
    marks[w] = MarksOf32(bytes, &ctrl_zs) | MarksOf32(bytes + 32, &ctrl_zs)
                                                << 32;
  return !_mm256_testz_si256(ctrl_zs, ctrl_zs);
}
#endif

#ifdef VUNDA_CR_MARKS_AVX512
// A word's marks are one compare of its 64 bytes into a mask.
__attribute__((target("avx512bw"))) bool MarkWithAvx512(const char* bytes,
                                                        std::size_t words,
                                                        std::uint64_t* marks) {
  __mmask64 ctrl_zs = 0;
  for (std::size_t w = 0; w < words; ++w, bytes += kBytesPerMarkWord) {
    const __m512i chunk = _mm512_loadu_si512(bytes);
    ctrl_zs |= _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(kCtrlZ));
    marks[w] = _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(kCr));
  }
  return ctrl_zs != 0;
}
#endif

}  // namespace

std::span<const MarkingForm> FormsThisProcessorRuns() {
  struct Forms {
    std::array<MarkingForm, 4> forms{};
    std::size_t count = 0;
    void Add(MarkingForm form) { forms[count++] = form; }
  };
  static const Forms runnable = [] {
    Forms runnable;
#ifdef VUNDA_CR_MARKS_AVX512
    if (__builtin_cpu_supports("avx512bw"))
      runnable.Add(MarkWithAvx512);
#endif
#ifdef VUNDA_CR_MARKS_AVX2
    if (__builtin_cpu_supports("avx2"))
      runnable.Add(MarkWithAvx2);
#endif
#ifdef VUNDA_CR_MARKS_SSE2
    runnable.Add(MarkWithSse2);
#endif
    runnable.Add(MarkByBytes);
    return runnable;
  }();
  return {runnable.forms.data(), runnable.count};
}

}  // namespace cr_marks_internal

bool MarkCarriageReturns(const char* bytes, std::size_t words,
                         std::uint64_t* marks) {
  static const cr_marks_internal::MarkingForm fastest =
      cr_marks_internal::FormsThisProcessorRuns().front();
  return fastest(bytes, words, marks);
}

}  // namespace vunda
