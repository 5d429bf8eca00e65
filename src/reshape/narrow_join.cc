#include "reshape/narrow_join.h"

#include "reshape/line_class.h"
#include "reshape/record_layout.h"

namespace vunda {

bool CurrentIsUpper(std::string_view pending, std::string_view current) {
  return UpperLetter(pending.front()) == current.front();
}

bool NarrowLinesPair(std::string_view pending, std::string_view current) {
  const char p = pending.front();
  const char c = current.front();
  const bool letters_pair = UpperLetter(c) == p || UpperLetter(p) == c;
  return letters_pair && Columns(pending, kKey) == Columns(current, kKey);
}

void JoinNarrow(std::string_view upper, std::string_view lower,
                OutputLine* wide) {
  wide->Assign({Columns(upper, kLetterKeyField1), Columns(lower, kField1),
                Columns(upper, kField2), Columns(lower, kField2),
                Columns(upper, kField3), Columns(lower, kField3),
                ColumnsFrom(upper, kNarrowTailFirst)});
}

}  // namespace vunda
