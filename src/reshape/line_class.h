#ifndef VUNDA_RESHAPE_LINE_CLASS_H_
#define VUNDA_RESHAPE_LINE_CLASS_H_

#include <cstddef>
#include <string_view>

namespace vunda {

enum class LineClass { Wide, Narrow, Ordinary };

// Wide lines are longer than this, narrow lines shorter; a line of exactly
// this length is never a record line.
inline constexpr std::size_t kNarrowWideBoundary = 78;

// Wide: "Q" or "R" and 79 bytes or more. Narrow: "Q", "R", "q" or "r" and
// 1 to 77 bytes. Everything else, the empty line included, is Ordinary.
LineClass ClassifyLine(std::string_view line);

// The record letters: each upper-line letter with the lower-line letter
// of its narrow pairs. Every question about letters is answered from this
// table alone.
struct RecordLetterPair {
  char upper;
  char lower;
};
inline constexpr RecordLetterPair kRecordLetters[] = {{'Q', 'q'}, {'R', 'r'}};

bool IsUpperRecordLetter(char letter);
bool IsLowerRecordLetter(char letter);

// The lower-line letter of the upper-line letter `upper`, as the byte in
// the table itself, which outlives every line that points at it; null for
// any other byte.
const char* LowerOfUpper(char upper);

// The upper-line letter of the lower-line letter `lower`; any other byte,
// an upper-line letter included, is returned as it is.
char UpperOfLower(char lower);

}  // namespace vunda

#endif  // VUNDA_RESHAPE_LINE_CLASS_H_
