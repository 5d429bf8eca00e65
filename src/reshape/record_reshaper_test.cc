/*
 * Checks the reshaper by feeding whole lists of lines and comparing everything released, in order.
 * A table holds the named cases; separate tests cover each key position, exact lengths and a
 * random round trip. They all go through the Reshape helper, which makes a fresh reshaper per
 * call, so no pending line carries over from one check to the next. Lines enter by Feed and
 * Finish, not by the long-line calls.
 */
#include "reshape/record_reshaper.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/listing.h"

namespace vunda {
namespace {

using vunda_test::CaseName;
using vunda_test::NamedCase;

using Lines = std::vector<std::string>;

using vunda_test::Field;
using vunda_test::Record;

// Exactly 13 bytes, to fill columns 2-14, so that the fields after it start at column 15. Inside
// this namespace the name hides the layout's column range kKey. These strings are built in the
// order they are defined, so they must stay above the records made from them.
const std::string kKey = "PT-0000000042";
const std::string kOtherKey = "PT-0000000043";
const std::string F1 = Field('1'), F2 = Field('2'), F3 = Field('3'),
                  F4 = Field('4'), F5 = Field('5'), F6 = Field('6');

// Runs one whole listing and returns copies of the output lines. Each released line is copied
// before the next Feed, since its pieces point into the fed line or into the reshaper's own room,
// which later calls reuse. Finish comes last, so a line still waiting ends up after all the
// others.
Lines Reshape(SplitArrangement arrangement, const Lines& input) {
  RecordReshaper reshaper(arrangement);
  Lines output;
  for (const std::string& line : input) {
    for (const OutputLine& released : reshaper.Feed(line))
      output.push_back(released.ToString());
  }
  if (auto last = reshaper.Finish())
    output.emplace_back(*last);
  return output;
}

// Must stay an aggregate: the table fills it with braces, the first inner pair being the NamedCase
// base.
struct ReshapeCase : NamedCase {
  SplitArrangement arrangement;
  Lines input;
  Lines expected;
};

// The instantiated suite is named Cases/RecordReshaperTest, so the plain tests further down can
// use the bare suite name without mixing two fixtures in one suite.
class RecordReshaperTest : public testing::TestWithParam<ReshapeCase> {};

TEST_P(RecordReshaperTest, ReleasesExpectedLines) {
  const ReshapeCase& c = GetParam();
  EXPECT_EQ(Reshape(c.arrangement, c.input), c.expected);
}

const SplitArrangement kInterleaved = SplitArrangement::Interleaved;
const SplitArrangement kBlock = SplitArrangement::Block;

// Narrow halves of the wide record Q/key/F1..F6 under Interleaved.
const std::string kUpperQ = Record('Q', kKey, {F1, F3, F5});
const std::string kLowerQ = Record('q', kKey, {F2, F4, F6});
const std::string kWideQ = Record('Q', kKey, {F1, F2, F3, F4, F5, F6});

// The expected lists also fix when a pending line comes out. In TwoLowerLinesNeverPair the second
// q line displaces the first, "end" passes straight through, and Finish gives the second q line.
// In UnpairedNarrowDisplacesPending RB pushes out QA, then rB joins with RB; neither reaches a
// field column, so the result is just RB. The 80-byte line splits interleaved into 28 + 14 + 10 =
// 52 bytes and 14 + 28 = 42 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordReshaperTest,
    testing::Values(
        ReshapeCase{{"InterleavedSplitKeepsTail"},
                    kInterleaved,
                    {Record('Q', kKey, {F1, F2, F3, F4, F5, F6}, "tail")},
                    {Record('Q', kKey, {F1, F3, F5}, "tail"),
                     Record('q', kKey, {F2, F4, F6})}},
        ReshapeCase{{"BlockSplitKeepsTail"},
                    kBlock,
                    {Record('R', kKey, {F1, F2, F3, F4, F5, F6}, "tail")},
                    {Record('R', kKey, {F1, F2, F3}, "tail"),
                     Record('r', kKey, {F4, F5, F6})}},
        // 80 bytes: field 5 has only 10 of its 14 bytes, field 6 none.
        ReshapeCase{{"InterleavedSplitOfShortWideLine"},
                    kInterleaved,
                    {Record('Q', kKey, {F1, F2, F3, F4, "5555555555"})},
                    {Record('Q', kKey, {F1, F3, "5555555555"}),
                     Record('q', kKey, {F2, F4})}},
        ReshapeCase{{"BlockSplitOfShortWideLine"},
                    kBlock,
                    {Record('Q', kKey, {F1, F2, F3, F4, "5555555555"})},
                    {Record('Q', kKey, {F1, F2, F3}),
                     Record('q', kKey, {F4, "5555555555"})}},
        ReshapeCase{
            {"UpperThenLowerJoin"}, kInterleaved, {kUpperQ, kLowerQ}, {kWideQ}},
        ReshapeCase{
            {"LowerThenUpperJoin"}, kInterleaved, {kLowerQ, kUpperQ}, {kWideQ}},
        ReshapeCase{{"UpperTailGoesToTheEnd"},
                    kInterleaved,
                    {Record('R', kKey, {F1, F3, F5}, "tail"),
                     Record('r', kKey, {F2, F4, F6}, "dropped")},
                    {Record('R', kKey, {F1, F2, F3, F4, F5, F6}, "tail")}},
        ReshapeCase{
            {"LowerRThenUpperR"},
            kInterleaved,
            {Record('r', kKey, {F2, F4, F6}), Record('R', kKey, {F1, F3, F5})},
            {Record('R', kKey, {F1, F2, F3, F4, F5, F6})}},
        // Of two upper-case lines, the later one is the upper line.
        ReshapeCase{{"TwoUpperQLines"},
                    kInterleaved,
                    {Record('Q', kKey, {F2, F4, F6}, "early"),
                     Record('Q', kKey, {F1, F3, F5}, "late")},
                    {Record('Q', kKey, {F1, F2, F3, F4, F5, F6}, "late")}},
        ReshapeCase{
            {"TwoUpperRLines"},
            kInterleaved,
            {Record('R', kKey, {F2, F4, F6}), Record('R', kKey, {F1, F3, F5})},
            {Record('R', kKey, {F1, F2, F3, F4, F5, F6})}},
        ReshapeCase{{"TwoLowerLinesNeverPair"},
                    kInterleaved,
                    {kLowerQ, kLowerQ, "end"},
                    {kLowerQ, "end", kLowerQ}},
        ReshapeCase{{"QAndRNeverPair"},
                    kInterleaved,
                    {kUpperQ, Record('r', kKey, {F2, F4, F6})},
                    {kUpperQ, Record('r', kKey, {F2, F4, F6})}},
        ReshapeCase{{"DifferentKeysNeverPair"},
                    kInterleaved,
                    {kUpperQ, Record('q', kOtherKey, {F2})},
                    {kUpperQ, Record('q', kOtherKey, {F2})}},
        ReshapeCase{{"KeysDifferingInCaseNeverPair"},
                    kInterleaved,
                    {"QKEY", "qkey"},
                    {"QKEY", "qkey"}},
        ReshapeCase{{"ShorterKeyNeverPairs"},
                    kInterleaved,
                    {"QAB", "qABC"},
                    {"QAB", "qABC"}},
        ReshapeCase{{"OneByteLinesPair"}, kInterleaved, {"Q", "Q"}, {"Q"}},
        ReshapeCase{{"PendingStaysAcrossOrdinaryLines"},
                    kInterleaved,
                    {kUpperQ, "x", "", std::string(78, 'Q'), kLowerQ},
                    {"x", "", std::string(78, 'Q'), kWideQ}},
        ReshapeCase{{"PendingIsReleasedBeforeWideSplit"},
                    kInterleaved,
                    {Record('q', kOtherKey, {F2}), kWideQ},
                    {Record('q', kOtherKey, {F2}), kUpperQ, kLowerQ}},
        ReshapeCase{{"PendingIsReleasedByFinish"},
                    kInterleaved,
                    {"head", kUpperQ},
                    {"head", kUpperQ}},
        ReshapeCase{{"UnpairedNarrowDisplacesPending"},
                    kInterleaved,
                    {"QA", "RB", "rB"},
                    {"QA", "RB"}},
        ReshapeCase{
            {"RecordLookalikesPassUnchanged"},
            kInterleaved,
            {std::string(78, 'R'), 'q' + std::string(99, '-'), "Sxxxxx", ""},
            {std::string(78, 'R'), 'q' + std::string(99, '-'), "Sxxxxx", ""}},
        // Narrow lines of 77 bytes, the longest, held back whole.
        ReshapeCase{{"LongestNarrowLinesPair"},
                    kInterleaved,
                    {Record('R', kKey, {F1, F3, F5}, std::string(21, 't')),
                     Record('r', kKey, {F2, F4, F6}, std::string(21, 'd'))},
                    {Record('R', kKey, {F1, F2, F3, F4, F5, F6},
                            std::string(21, 't'))}},
        ReshapeCase{{"LongestNarrowLineDisplaced"},
                    kInterleaved,
                    {Record('R', kKey, {F1, F3, F5}, std::string(21, 't')),
                     Record('Q', kKey, {F1, F3, F5}, std::string(21, 'u'))},
                    {Record('R', kKey, {F1, F3, F5}, std::string(21, 't')),
                     Record('Q', kKey, {F1, F3, F5}, std::string(21, 'u'))}},
        ReshapeCase{{"EmptyInput"}, kBlock, {}, {}}),
    CaseName());

// Keys are compared whole: keys that differ in any one byte never pair.
TEST(RecordReshaperTest, KeysDifferingInAnyOneByteNeverPair) {
  for (std::size_t at = 0; at < kKey.size(); ++at) {
    std::string other = kKey;
    // Flips the lowest bit, so the byte is sure to differ: 'P' becomes 'Q', '0' becomes '1'. Whole
    // keys are compared as two overlapping words, bytes 0-7 and 5-12, so walking all 13 positions
    // reaches both.
    other[at] ^= 1;
    SCOPED_TRACE(other);
    const Lines input = {kUpperQ, Record('q', other, {F2, F4, F6})};
    // Without a pair the second line displaces the first and Finish releases the second, so the
    // output equals the input.
    EXPECT_EQ(Reshape(kInterleaved, input), input);
  }
}

TEST(RecordReshaperTest, SplitOf120ByteLineGivesA78ByteUpperLine) {
  const std::string wide =
      Record('Q', kKey, {F1, F2, F3, F4, F5, F6}, std::string(22, 't'));
  ASSERT_EQ(wide.size(), 120u);
  const Lines interleaved = Reshape(kInterleaved, {wide});
  ASSERT_EQ(interleaved.size(), 2u);
  // The upper line has 14 bytes of letter and key, three fields of 14 and the 22-byte tail: 14 +
  // 42 + 22 = 78. That is one byte more than the longest narrow line, so this pair would not join
  // back.
  EXPECT_EQ(interleaved[0].size(), 78u);
  EXPECT_EQ(interleaved[1].size(), 56u);
  const Lines block = Reshape(kBlock, {wide});
  EXPECT_EQ(block[0], Record('Q', kKey, {F1, F2, F3}, std::string(22, 't')));
  EXPECT_EQ(block[1], Record('q', kKey, {F4, F5, F6}));
}

TEST(RecordReshaperTest, LinesOfAnyLengthPassWhole) {
  const std::string long_wide = 'Q' + std::string(1000, 'w');
  const Lines out = Reshape(kBlock, {long_wide});
  ASSERT_EQ(out.size(), 2u);
  // substr(98) starts at column 99, so the 1001-byte line gives 56 + 903 = 959 bytes here, while
  // columns 57-98 go to the lower line.
  EXPECT_EQ(out[0], long_wide.substr(0, 56) + long_wide.substr(98));
  EXPECT_EQ(out[1].size(), 56u);
}

// Splitting any wide line of 79 to 119 bytes and feeding the pair back
// restores the line byte for byte.
TEST(RecordReshaperTest, InterleavedSplitJoinsBackToTheSameBytes) {
  std::mt19937 random(20261223);
  // Drawn as int because the standard does not allow character types here. The full byte range
  // also puts NUL, CR and LF inside lines, which must come through unchanged.
  std::uniform_int_distribution<int> byte(0, 255);
  // Stops at 119 because the upper line is then 56 + 21 = 77 bytes, the longest that still counts
  // as narrow and can be joined again.
  for (std::size_t length = 79; length <= 119; ++length) {
    for (int round = 0; round < 50; ++round) {
      std::string wide(length, '\0');
      for (char& c : wide)
        c = static_cast<char>(byte(random));
      wide[0] = round % 2 ? 'Q' : 'R';
      const Lines pair = Reshape(kInterleaved, {wide});
      ASSERT_EQ(pair.size(), 2u);
      EXPECT_EQ(Reshape(kInterleaved, pair), Lines{wide})
          << "length " << length;
    }
  }
}

}  // namespace
}  // namespace vunda
