#include "reshape/line_class.h"

namespace vunda {

namespace {

bool IsUpperRecordLetter(char c) { return c == 'Q' || c == 'R'; }
bool IsLowerRecordLetter(char c) { return c == 'q' || c == 'r'; }

}  // namespace

LineClass ClassifyLine(std::string_view line) {
  if (line.empty())
    return LineClass::Ordinary;
  const char letter = line.front();
  if (IsUpperRecordLetter(letter) && line.size() > kNarrowWideBoundary)
    return LineClass::Wide;
  if ((IsUpperRecordLetter(letter) || IsLowerRecordLetter(letter)) &&
      line.size() < kNarrowWideBoundary)
    return LineClass::Narrow;
  return LineClass::Ordinary;
}

char LowerLetter(char letter) {
  switch (letter) {
    case 'Q':
      return 'q';
    case 'R':
      return 'r';
    default:
      return letter;
  }
}

char UpperLetter(char letter) {
  switch (letter) {
    case 'q':
      return 'Q';
    case 'r':
      return 'R';
    default:
      return letter;
  }
}

}  // namespace vunda
