#include "linefile/cr_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vunda {
namespace {

// Every byte value at many places, CRs at each end of every 16-byte lane
// and of every word: the marks are set exactly where a CR lies. This test
// also runs over the form built without SSE2.
TEST(CrMarksTest, MarksExactlyTheCrs) {
  constexpr std::size_t kWords = 5;
  std::string bytes(kWords * kBytesPerMarkWord, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = char(i * 37 % 256);
  for (std::size_t i : {0, 15, 16, 31, 32, 47, 48, 63, 64, 127, 200, 319})
    bytes[i] = '\r';
  std::vector<std::uint64_t> marks(kWords + 1, 0x5555);
  MarkCarriageReturns(bytes.data(), kWords, marks.data());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    EXPECT_EQ((marks[i / 64] >> (i % 64)) & 1, bytes[i] == '\r' ? 1u : 0u)
        << "byte " << i;
  EXPECT_EQ(marks[kWords], 0x5555u) << "no word past the last is touched";
}

// A Ctrl-Z at either end of every lane and word, or none: the marking
// tells whether one lies among the bytes, whatever else they hold.
TEST(CrMarksTest, TellsWhetherACtrlZIsAmongTheBytes) {
  constexpr std::size_t kWords = 5;
  for (int at : {-1, 0, 15, 16, 31, 32, 63, 64, 200, 319}) {
    std::string bytes(kWords * kBytesPerMarkWord, 'x');
    bytes[5] = '\r';
    bytes[100] = '\x19';
    bytes[101] = '\x1b';
    if (at >= 0)
      bytes[std::size_t(at)] = kCtrlZ;
    std::vector<std::uint64_t> marks(kWords);
    EXPECT_EQ(MarkCarriageReturns(bytes.data(), kWords, marks.data()), at >= 0)
        << "Ctrl-Z at " << at;
  }
}

}  // namespace
}  // namespace vunda
