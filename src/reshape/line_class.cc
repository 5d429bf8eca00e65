/*
 * Answers the letter questions by searching kRecordLetters, and classifies a line from those
 * answers and its length.
 */
#include "reshape/line_class.h"

namespace vunda {

bool IsUpperRecordLetter(char letter) { return LowerOfUpper(letter); }

// Works because UpperOfLower returns any other byte unchanged: 'q' becomes 'Q' and differs, while
// 'Q' stays 'Q'.
bool IsLowerRecordLetter(char letter) { return UpperOfLower(letter) != letter; }

const char* LowerOfUpper(char upper) {
  for (const RecordLetterPair& pair : kRecordLetters) {
    if (pair.upper == upper)
      return &pair.lower;
  }
  return nullptr;
}

char UpperOfLower(char lower) {
  for (const RecordLetterPair& pair : kRecordLetters) {
    if (pair.lower == lower)
      return pair.upper;
  }
  return lower;
}

LineClass ClassifyLine(std::string_view line) {
  if (line.empty())
    return LineClass::Ordinary;
  const char letter = line.front();
  // A length of exactly 78 fails both this test and the next, so the line ends up Ordinary.
  if (IsUpperRecordLetter(letter) && line.size() > kNarrowWideBoundary)
    return LineClass::Wide;
  if ((IsUpperRecordLetter(letter) || IsLowerRecordLetter(letter)) &&
      line.size() < kNarrowWideBoundary)
    return LineClass::Narrow;
  return LineClass::Ordinary;
}

}  // namespace vunda
