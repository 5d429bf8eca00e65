#include "reshape/narrow_join.h"

#include "reshape/line_class.h"
#include "reshape/record_layout.h"

namespace vunda {

bool CurrentIsUpper(std::string_view pending, std::string_view current) {
  return UpperOfLower(pending.front()) == current.front();
}

bool NarrowLinesPair(std::string_view pending, std::string_view current) {
  const char p = pending.front();
  const char c = current.front();
  const bool letters_pair = UpperOfLower(c) == p || UpperOfLower(p) == c;
  return letters_pair && Columns(pending, kKey) == Columns(current, kKey);
}

}  // namespace vunda
