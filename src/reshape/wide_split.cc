/*
 * Divides a wide line between an upper and a lower line, described as views of its columns. Only
 * the lower line's letter is not in the input, so it comes from static storage. The line must not
 * be empty, since its first byte is read.
 */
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
  const std::string_view lower_letter = LowerLetterOf(wide.front());
  const std::string_view key = Columns(wide, kKey);
  const std::string_view tail = ColumnsFrom(wide, kTailFirst);
  if (arrangement == SplitArrangement::Interleaved) {
    // Columns 1-28 go as one piece, since letter, key and field 1 are adjacent; a line of 98 bytes
    // or fewer has an empty tail.
    upper->Assign({Columns(wide, kLetterKeyField1), Columns(wide, kField3),
                   Columns(wide, kField5), tail});
    lower->Assign({lower_letter, key, Columns(wide, kField2),
                   Columns(wide, kField4), Columns(wide, kField6)});
  } else {
    upper->Assign({Columns(wide, kLetterKeyFields123), tail});
    lower->Assign({lower_letter, key, Columns(wide, kFields456)});
  }
}

}  // namespace vunda
