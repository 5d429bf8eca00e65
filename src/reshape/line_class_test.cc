/*
 * Checks ClassifyLine and the letter functions in two ways: named cases put chosen letters at
 * lengths around the 78-byte boundary, and a sweep over all 256 byte values compares the answers
 * with a plain search of kRecordLetters. The sweep takes its expectations from that table, so
 * replacing Q or R there would fail the named cases but not the sweep.
 */
#include "reshape/line_class.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/case_name.h"

namespace vunda {
namespace {

using vunda_test::CaseName;
using vunda_test::NamedCase;

// An aggregate with a base, so the inner braces in each case below fill NamedCase and the rest
// fill these fields in order.
struct ClassCase : NamedCase {
  char letter;
  std::size_t length;
  LineClass expected;
};

class LineClassTest : public testing::TestWithParam<ClassCase> {};

TEST_P(LineClassTest, ClassFollowsLetterAndLength) {
  const ClassCase& c = GetParam();
  // The first byte is overwritten next, so a case needs a length of at least 1; the empty line has
  // its own test.
  std::string line(c.length, 'x');
  line[0] = c.letter;
  EXPECT_EQ(ClassifyLine(line), c.expected)
      << "letter " << c.letter << ", length " << c.length;
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, LineClassTest,
    testing::Values(ClassCase{{"UpperQ1"}, 'Q', 1, LineClass::Narrow},
                    ClassCase{{"UpperQ77"}, 'Q', 77, LineClass::Narrow},
                    ClassCase{{"UpperQ78"}, 'Q', 78, LineClass::Ordinary},
                    ClassCase{{"UpperQ79"}, 'Q', 79, LineClass::Wide},
                    ClassCase{{"UpperR77"}, 'R', 77, LineClass::Narrow},
                    ClassCase{{"UpperR78"}, 'R', 78, LineClass::Ordinary},
                    ClassCase{{"UpperR79"}, 'R', 79, LineClass::Wide},
                    ClassCase{{"UpperR300"}, 'R', 300, LineClass::Wide},
                    ClassCase{{"LowerQ1"}, 'q', 1, LineClass::Narrow},
                    ClassCase{{"LowerQ77"}, 'q', 77, LineClass::Narrow},
                    ClassCase{{"LowerQ78"}, 'q', 78, LineClass::Ordinary},
                    ClassCase{{"LowerQ79"}, 'q', 79, LineClass::Ordinary},
                    ClassCase{{"LowerR77"}, 'r', 77, LineClass::Narrow},
                    ClassCase{{"LowerR100"}, 'r', 100, LineClass::Ordinary},
                    ClassCase{{"LetterP10"}, 'P', 10, LineClass::Ordinary},
                    ClassCase{{"LetterS100"}, 'S', 100, LineClass::Ordinary},
                    ClassCase{{"Space10"}, ' ', 10, LineClass::Ordinary},
                    ClassCase{{"LineFeed10"}, '\n', 10, LineClass::Ordinary}),
    CaseName());

// Every letter question follows the one table: each upper letter with
// its lower one, and no other byte a record letter.
TEST(RecordLettersTest, EveryQuestionFollowsTheTable) {
  for (int byte = 0; byte < 256; ++byte) {
    // Where char is signed, bytes from 128 up become negative here, which also tests that lookups
    // handle them.
    const char c = static_cast<char>(byte);
    const RecordLetterPair* as_upper = nullptr;
    const RecordLetterPair* as_lower = nullptr;
    for (const RecordLetterPair& pair : kRecordLetters) {
      // A byte that does not match keeps the pointer found so far, so a later pair cannot clear an
      // earlier match.
      as_upper = pair.upper == c ? &pair : as_upper;
      as_lower = pair.lower == c ? &pair : as_lower;
    }
    SCOPED_TRACE(byte);
    EXPECT_EQ(IsUpperRecordLetter(c), as_upper != nullptr);
    EXPECT_EQ(IsLowerRecordLetter(c), as_lower != nullptr);
    if (as_upper) {
      // Stops the test on null, since the next line dereferences the result.
      ASSERT_NE(LowerOfUpper(c), nullptr);
      EXPECT_EQ(*LowerOfUpper(c), as_upper->lower);
    } else {
      EXPECT_EQ(LowerOfUpper(c), nullptr);
    }
    // For example, 'q' must give 'Q', while 'Q' and 'x' must come back unchanged.
    EXPECT_EQ(UpperOfLower(c), as_lower ? as_lower->upper : c);
    // Four bytes is below the boundary of 78 and 101 is above it, so only the first byte decides
    // each class.
    std::string narrow = "?KEY", wide(101, 'x');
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
