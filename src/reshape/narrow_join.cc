#include "reshape/narrow_join.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reshape/line_class.h"
#include "reshape/record_layout.h"

namespace vunda {

namespace {

// Whether two keys held whole are the same bytes, compared as two words
// that overlap, without a call: the pair test runs for every narrow line,
// and a general memcmp's set-up costs more than these few bytes.
bool SameWholeKeys(const char* a, const char* b) {
  constexpr std::size_t kBytes = kKey.last - kKey.first + 1;
  static_assert(kBytes > 8 && kBytes <= 16);
  std::uint64_t a_head, a_tail, b_head, b_tail;
  std::memcpy(&a_head, a, 8);
  std::memcpy(&a_tail, a + kBytes - 8, 8);
  std::memcpy(&b_head, b, 8);
  std::memcpy(&b_tail, b + kBytes - 8, 8);
  return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
}

}  // namespace

bool CurrentIsUpper(std::string_view pending, std::string_view current) {
  return UpperOfLower(pending.front()) == current.front();
}

bool NarrowLinesPair(std::string_view pending, std::string_view current) {
  const char p = pending.front();
  const char c = current.front();
  const bool letters_pair = UpperOfLower(c) == p || UpperOfLower(p) == c;
  if (!letters_pair)
    return false;
  if (pending.size() >= kKey.last && current.size() >= kKey.last)
    return SameWholeKeys(pending.data() + kKey.first - 1,
                         current.data() + kKey.first - 1);
  return Columns(pending, kKey) == Columns(current, kKey);
}

}  // namespace vunda
