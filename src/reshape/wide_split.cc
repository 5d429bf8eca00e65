#include "reshape/wide_split.h"

#include "reshape/line_class.h"
#include "reshape/record_layout.h"

namespace vunda {

void SplitWide(std::string_view wide, SplitArrangement arrangement,
               std::string* upper, std::string* lower) {
  const char lower_letter = LowerLetter(wide.front());
  const std::string_view letter(&lower_letter, 1);
  const std::string_view tail = ColumnsFrom(wide, kTailFirst);
  const std::string_view key = Columns(wide, kKey);
  if (arrangement == SplitArrangement::Interleaved) {
    Concatenate<4>({Columns(wide, kLetterKeyField1), Columns(wide, kField3),
                    Columns(wide, kField5), tail},
                   upper);
    Concatenate<5>({letter, key, Columns(wide, kField2), Columns(wide, kField4),
                    Columns(wide, kField6)},
                   lower);
  } else {
    Concatenate<2>({Columns(wide, kLetterKeyFields123), tail}, upper);
    Concatenate<3>({letter, key, Columns(wide, kFields456)}, lower);
  }
}

}  // namespace vunda
