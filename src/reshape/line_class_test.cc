/*
 * Checks how lines are classed by first byte and length, and how record letters map to their
 * partners. A parameterized test builds one line for each listed letter and length, set around the
 * layout's boundary. A second test takes all 256 byte values and works out the expected answers by
 * searching kRecordLetters directly, so the lookup tables built from it are compared with their
 * source. The empty line has a test of its own.
 */
#include "reshape/line_class.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace vunda {
namespace {

using vunda_test::CaseName;
using vunda_test::NamedCase;

struct ClassCase : NamedCase {
  char letter;
  // At least 1, since the test writes the letter over the line's first byte.
  std::size_t length;
  LineClass expected;
};

class LineClassTest : public testing::TestWithParam<ClassCase> {};

TEST_P(LineClassTest, ClassFollowsLetterAndLength) {
  const ClassCase& c = GetParam();
  std::string line(c.length, 'x');
  line[0] = c.letter;
  EXPECT_EQ(ClassifyLine(line), c.expected)
      << "letter " << c.letter << ", length " << c.length;
}

// The listings' boundary, from their layout: narrow lines are shorter,
// wide lines longer.
constexpr std::size_t kB = kRecordLayout.narrow_wide_boundary;

// With the boundary at 78, 'Q' is Narrow at 77, Ordinary at 78 and Wide at 79, while 'q' at 79 is
// Ordinary. Length 300 is looked up as 79.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, LineClassTest,
    testing::Values(
        ClassCase{{"UpperQOneByte"}, 'Q', 1, LineClass::Narrow},
        ClassCase{{"UpperQLongestNarrow"}, 'Q', kB - 1, LineClass::Narrow},
        ClassCase{{"UpperQAtBoundary"}, 'Q', kB, LineClass::Ordinary},
        ClassCase{{"UpperQShortestWide"}, 'Q', kB + 1, LineClass::Wide},
        ClassCase{{"UpperRLongestNarrow"}, 'R', kB - 1, LineClass::Narrow},
        ClassCase{{"UpperRAtBoundary"}, 'R', kB, LineClass::Ordinary},
        ClassCase{{"UpperRShortestWide"}, 'R', kB + 1, LineClass::Wide},
        ClassCase{{"UpperRLong"}, 'R', 300, LineClass::Wide},
        ClassCase{{"LowerQOneByte"}, 'q', 1, LineClass::Narrow},
        ClassCase{{"LowerQLongestNarrow"}, 'q', kB - 1, LineClass::Narrow},
        ClassCase{{"LowerQAtBoundary"}, 'q', kB, LineClass::Ordinary},
        ClassCase{{"LowerQPastBoundary"}, 'q', kB + 1, LineClass::Ordinary},
        ClassCase{{"LowerRLongestNarrow"}, 'r', kB - 1, LineClass::Narrow},
        ClassCase{{"LowerRLong"}, 'r', 100, LineClass::Ordinary},
        ClassCase{{"LetterP10"}, 'P', 10, LineClass::Ordinary},
        ClassCase{{"LetterS100"}, 'S', 100, LineClass::Ordinary},
        ClassCase{{"Space10"}, ' ', 10, LineClass::Ordinary},
        ClassCase{{"LineFeed10"}, '\n', 10, LineClass::Ordinary}),
    CaseName());

// Every letter question follows the one table: each upper letter with
// its lower one, and no other byte a record letter.
TEST(RecordLettersTest, EveryQuestionFollowsTheTable) {
  // The counter is an int because a char could not reach 256 to end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const RecordLetterPair* as_upper = nullptr;
    const RecordLetterPair* as_lower = nullptr;
    // The pair is bound by reference, so the pointers kept from it point into the table and
    // outlast this loop.
    for (const RecordLetterPair& pair : kRecordLetters) {
      as_upper = pair.upper == c ? &pair : as_upper;
      as_lower = pair.lower == c ? &pair : as_lower;
    }
    SCOPED_TRACE(byte);
    if (as_upper) {
      ASSERT_NE(LowerOfUpper(c), nullptr);
      EXPECT_EQ(*LowerOfUpper(c), as_upper->lower);
    } else {
      EXPECT_EQ(LowerOfUpper(c), nullptr);
    }
    EXPECT_EQ(UpperOfLower(c), as_lower ? as_lower->upper : c);
    // Four bytes lie below the boundary and kB + 23 above it; the first byte of both is replaced
    // next.
    std::string narrow = "?KEY", wide(kB + 23, 'x');
    narrow[0] = wide[0] = c;
    EXPECT_EQ(ClassifyLine(narrow),
              as_upper || as_lower ? LineClass::Narrow : LineClass::Ordinary);
    EXPECT_EQ(ClassifyLine(wide),
              as_upper ? LineClass::Wide : LineClass::Ordinary);
  }
}

TEST(LineClassTest, EmptyLineIsOrdinary) {
  EXPECT_EQ(ClassifyLine(""), LineClass::Ordinary);
}

}  // namespace
}  // namespace vunda
