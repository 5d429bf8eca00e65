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

// The lower-line letter for an upper-line letter: "q" for "Q", "r" for "R";
// any other byte is returned as it is.
char LowerLetter(char letter);

// The upper-line letter for a lower-line letter: "Q" for "q", "R" for "r";
// any other byte is returned as it is.
char UpperLetter(char letter);

}  // namespace vunda

#endif  // VUNDA_RESHAPE_LINE_CLASS_H_
