#include "reshape/wide_split.h"

#include "reshape/line_class.h"
#include "reshape/record_layout.h"

namespace vunda {

void SplitWide(std::string_view wide, SplitArrangement arrangement,
               std::string* upper, std::string* lower) {
  upper->clear();
  lower->clear();
  lower->push_back(LowerLetter(wide.front()));
  lower->append(Columns(wide, kKey));
  if (arrangement == SplitArrangement::Interleaved) {
    upper->append(Columns(wide, kLetterKeyField1));
    upper->append(Columns(wide, kField3));
    upper->append(Columns(wide, kField5));
    lower->append(Columns(wide, kField2));
    lower->append(Columns(wide, kField4));
    lower->append(Columns(wide, kField6));
  } else {
    upper->append(Columns(wide, kLetterKeyFields123));
    lower->append(Columns(wide, kFields456));
  }
  upper->append(ColumnsFrom(wide, kTailFirst));
}

}  // namespace vunda
