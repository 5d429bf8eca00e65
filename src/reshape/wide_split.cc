#include "reshape/wide_split.h"

#include "reshape/line_class.h"
#include "reshape/record_layout.h"

namespace vunda {

namespace {

// The lower line's letter, where a view of it can outlive any line.
std::string_view LowerLetterOf(char letter) {
  static constexpr char kLetters[] = {'q', 'r'};
  return std::string_view(
      LowerLetter(letter) == 'q' ? &kLetters[0] : &kLetters[1], 1);
}

}  // namespace

void SplitWide(std::string_view wide, SplitArrangement arrangement,
               OutputLine* upper, OutputLine* lower) {
  lower->Add(LowerLetterOf(wide.front()));
  lower->Add(Columns(wide, kKey));
  if (arrangement == SplitArrangement::Interleaved) {
    upper->Add(Columns(wide, kLetterKeyField1));
    upper->Add(Columns(wide, kField3));
    upper->Add(Columns(wide, kField5));
    lower->Add(Columns(wide, kField2));
    lower->Add(Columns(wide, kField4));
    lower->Add(Columns(wide, kField6));
  } else {
    upper->Add(Columns(wide, kLetterKeyFields123));
    lower->Add(Columns(wide, kFields456));
  }
  upper->Add(ColumnsFrom(wide, kTailFirst));
}

}  // namespace vunda
