#include "reshape/line_class.h"

#include <gtest/gtest.h>

#include <string>

namespace vunda {
namespace {

struct ClassCase {
  char letter;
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

INSTANTIATE_TEST_SUITE_P(
    Boundaries, LineClassTest,
    testing::Values(ClassCase{'Q', 1, LineClass::Narrow},
                    ClassCase{'Q', 77, LineClass::Narrow},
                    ClassCase{'Q', 78, LineClass::Ordinary},
                    ClassCase{'Q', 79, LineClass::Wide},
                    ClassCase{'R', 77, LineClass::Narrow},
                    ClassCase{'R', 78, LineClass::Ordinary},
                    ClassCase{'R', 79, LineClass::Wide},
                    ClassCase{'R', 300, LineClass::Wide},
                    ClassCase{'q', 1, LineClass::Narrow},
                    ClassCase{'q', 77, LineClass::Narrow},
                    ClassCase{'q', 78, LineClass::Ordinary},
                    ClassCase{'q', 79, LineClass::Ordinary},
                    ClassCase{'r', 77, LineClass::Narrow},
                    ClassCase{'r', 100, LineClass::Ordinary},
                    ClassCase{'P', 10, LineClass::Ordinary},
                    ClassCase{'S', 100, LineClass::Ordinary},
                    ClassCase{' ', 10, LineClass::Ordinary},
                    ClassCase{'\n', 10, LineClass::Ordinary}));

TEST(LineClassTest, EmptyLineIsOrdinary) {
  EXPECT_EQ(ClassifyLine(""), LineClass::Ordinary);
}

}  // namespace
}  // namespace vunda
