#include "reshape/record_reshaper.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vunda {
namespace {

using Lines = std::vector<std::string>;
using FieldNumbers = std::vector<std::size_t>;

// The layout the reshaper follows: every case below is written in its
// terms, so that a change of the layout changes them too.
constexpr const RecordLayout& kLayout = kRecordLayout;

// Record lines of the layout, built from its table: each field `n` is its
// width of the digit n, so that where a field went shows.
struct Records {
  static std::string Key(char c = 'K') {
    return std::string(kLayout.key_width - 1, c) + "1";
  }
  static std::string Field(std::size_t number) {
    return std::string(kLayout.field_width, char('0' + number));
  }
  // A line of `letter`, `key`, the fields `numbers` in order and `tail`.
  static std::string Line(char letter, const FieldNumbers& numbers,
                          const std::string& tail = "",
                          const std::string& key = Key()) {
    std::string line(1, letter);
    line += key;
    for (std::size_t number : numbers)
      line += Field(number);
    return line + tail;
  }
  static FieldNumbers AllFields() {
    FieldNumbers all;
    for (std::size_t n = 1; n <= kLayout.fields; ++n)
      all.push_back(n);
    return all;
  }
  static FieldNumbers Upper(std::size_t arrangement) {
    FieldNumbers upper;
    for (std::size_t slot = 0; slot < kLayout.slots(); ++slot)
      upper.push_back(kLayout.UpperField(arrangement, slot));
    return upper;
  }
  static FieldNumbers Lower(std::size_t arrangement) {
    FieldNumbers lower;
    for (std::size_t slot = 0; slot < kLayout.slots(); ++slot)
      lower.push_back(kLayout.LowerField(arrangement, slot));
    return lower;
  }
  // The fields of a join of an upper line of `upper` and a lower line of
  // `lower`: a slot of each by turns.
  static FieldNumbers Joined(const FieldNumbers& upper,
                             const FieldNumbers& lower) {
    FieldNumbers joined;
    for (std::size_t slot = 0; slot < kLayout.slots(); ++slot) {
      joined.push_back(upper[slot]);
      joined.push_back(lower[slot]);
    }
    return joined;
  }
  // The longest tail a narrow line has room for.
  static std::string LongestNarrowTail(char c) {
    return std::string(
        kLayout.narrow_wide_boundary - 1 - (kLayout.NarrowTailFirst() - 1), c);
  }
};

Lines Reshape(std::size_t arrangement, const Lines& input) {
  RecordReshaper reshaper(static_cast<SplitArrangement>(arrangement));
  Lines output;
  for (const std::string& line : input) {
    for (const auto& released : reshaper.Feed(line))
      output.push_back(released.ToString());
  }
  if (auto last = reshaper.Finish())
    output.emplace_back(*last);
  return output;
}

struct ReshapeCase {
  std::string name;
  std::size_t arrangement;
  Lines input;
  Lines expected;

  friend std::ostream& operator<<(std::ostream& out, const ReshapeCase& c) {
    return out << c.name;
  }
};

// The cases, in terms of the layout.
std::vector<ReshapeCase> Cases() {
  using R = Records;
  const RecordLayout& L = kLayout;
  const FieldNumbers upper = R::Upper(0), lower = R::Lower(0);
  const std::string upper_q = R::Line('Q', upper);
  const std::string lower_q = R::Line('q', lower);
  const std::string wide_q = R::Line('Q', R::Joined(upper, lower));
  const std::string other_key = R::Key('O');
  const std::string ordinary_at_boundary(L.narrow_wide_boundary, 'Q');
  std::vector<ReshapeCase> cases = {
      {"UpperThenLowerJoin", 0, {upper_q, lower_q}, {wide_q}},
      {"LowerThenUpperJoin", 0, {lower_q, upper_q}, {wide_q}},
      {"UpperTailGoesToTheEnd",
       0,
       {R::Line('R', upper, "tail"), R::Line('r', lower, "dropped")},
       {R::Line('R', R::Joined(upper, lower), "tail")}},
      {"LowerRThenUpperR",
       0,
       {R::Line('r', lower), R::Line('R', upper)},
       {R::Line('R', R::Joined(upper, lower))}},
      // Of two upper-case lines, the later one is the upper line.
      {"TwoUpperQLines",
       0,
       {R::Line('Q', lower, "early"), R::Line('Q', upper, "late")},
       {R::Line('Q', R::Joined(upper, lower), "late")}},
      {"TwoLowerLinesNeverPair",
       0,
       {lower_q, lower_q, "end"},
       {lower_q, "end", lower_q}},
      {"QAndRNeverPair",
       0,
       {upper_q, R::Line('r', lower)},
       {upper_q, R::Line('r', lower)}},
      {"DifferentKeysNeverPair",
       0,
       {upper_q, R::Line('q', {lower[0]}, "", other_key)},
       {upper_q, R::Line('q', {lower[0]}, "", other_key)}},
      {"KeysDifferingInCaseNeverPair", 0, {"QKEY", "qkey"}, {"QKEY", "qkey"}},
      {"ShorterKeyNeverPairs", 0, {"QAB", "qABC"}, {"QAB", "qABC"}},
      {"OneByteLinesPair", 0, {"Q", "Q"}, {"Q"}},
      {"PendingStaysAcrossOrdinaryLines",
       0,
       {upper_q, "x", "", ordinary_at_boundary, lower_q},
       {"x", "", ordinary_at_boundary, wide_q}},
      {"PendingIsReleasedBeforeWideSplit",
       0,
       {R::Line('q', {lower[0]}, "", other_key),
        R::Line('Q', R::AllFields(), "tail")},
       {R::Line('q', {lower[0]}, "", other_key),
        R::Line('Q', R::Upper(0), "tail"), R::Line('q', R::Lower(0))}},
      {"PendingIsReleasedByFinish", 0, {"head", upper_q}, {"head", upper_q}},
      {"UnpairedNarrowDisplacesPending", 0, {"QA", "RB", "rB"}, {"QA", "RB"}},
      {"RecordLookalikesPassUnchanged",
       0,
       {std::string(L.narrow_wide_boundary, 'R'),
        'q' + std::string(L.narrow_wide_boundary + 21, '-'), "Sxxxxx", ""},
       {std::string(L.narrow_wide_boundary, 'R'),
        'q' + std::string(L.narrow_wide_boundary + 21, '-'), "Sxxxxx", ""}},
      // Narrow lines one byte short of the boundary, the longest, held
      // back whole.
      {"LongestNarrowLinesPair",
       0,
       {R::Line('R', upper, R::LongestNarrowTail('t')),
        R::Line('r', lower, R::LongestNarrowTail('d'))},
       {R::Line('R', R::Joined(upper, lower), R::LongestNarrowTail('t'))}},
      {"LongestNarrowLineDisplaced",
       0,
       {R::Line('R', upper, R::LongestNarrowTail('t')),
        R::Line('Q', upper, R::LongestNarrowTail('u'))},
       {R::Line('R', upper, R::LongestNarrowTail('t')),
        R::Line('Q', upper, R::LongestNarrowTail('u'))}},
      {"EmptyInput", L.arrangements - 1, {}, {}},
  };
  for (std::size_t a = 0; a < L.arrangements; ++a) {
    const std::string row = std::to_string(a);
    cases.push_back(
        {"SplitKeepsTail" + row,
         a,
         {R::Line('R', R::AllFields(), "tail")},
         {R::Line('R', R::Upper(a), "tail"), R::Line('r', R::Lower(a))}});
    // A wide line two bytes past the boundary, where that ends inside
    // its fields (in the listings' layout inside field 5, with field 6
    // missing): its fields' pieces are short or empty.
    if (L.narrow_wide_boundary + 2 >= L.FixedBytes())
      continue;
    std::string cut = R::Line('Q', R::AllFields());
    cut.resize(L.narrow_wide_boundary + 2);
    const auto part = [&](const FieldNumbers& fields) {
      std::string line;
      for (std::size_t n : fields)
        line += std::string(Columns(cut, L.Field(n)));
      return line;
    };
    cases.push_back({"SplitOfShortWideLine" + row,
                     a,
                     {cut},
                     {'Q' + R::Key() + part(R::Upper(a)),
                      'q' + R::Key() + part(R::Lower(a))}});
  }
  return cases;
}

class ReshapeCaseTest : public testing::TestWithParam<ReshapeCase> {};

TEST_P(ReshapeCaseTest, ReleasesExpectedLines) {
  const ReshapeCase& c = GetParam();
  EXPECT_EQ(Reshape(c.arrangement, c.input), c.expected);
}

// Each case's test is named after it.
std::string NameOf(const testing::TestParamInfo<ReshapeCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Records, ReshapeCaseTest, testing::ValuesIn(Cases()),
                         NameOf);

using R = Records;

// Keys are compared whole: keys that differ in any one byte never pair.
TEST(RecordReshaperTest, KeysDifferingInAnyOneByteNeverPair) {
  const std::string key = R::Key();
  for (std::size_t at = 0; at < key.size(); ++at) {
    std::string other = key;
    other[at] ^= 1;
    SCOPED_TRACE(other);
    const Lines input = {R::Line('Q', R::Upper(0)),
                         R::Line('q', R::Lower(0), "", other)};
    EXPECT_EQ(Reshape(0, input), input);
  }
}

// A wide line's split in any arrangement, fed back, joins to the wide line
// with the two lines' fields by turns: for Interleaved, the same bytes, for
// every wide line short enough that its upper line is narrow again. One
// byte longer, the upper line is as long as the boundary and passes as it
// is.
TEST(RecordReshaperTest, SplitFedBackJoinsItsFieldsByTurns) {
  const RecordLayout& L = kLayout;
  const std::size_t longest_returning =
      L.FixedBytes() + (L.narrow_wide_boundary - L.NarrowTailFirst());
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t a = 0; a < L.arrangements; ++a) {
    const std::string tail(longest_returning - L.FixedBytes(), 't');
    const std::string wide = R::Line('Q', R::AllFields(), tail);
    const Lines pair = Reshape(a, {wide});
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(Reshape(a, pair),
              Lines{R::Line('Q', R::Joined(R::Upper(a), R::Lower(a)), tail)})
        << "arrangement " << a;
    const Lines longer = Reshape(a, {wide + "t"});
    ASSERT_EQ(longer.size(), 2u);
    EXPECT_EQ(longer[0].size(), L.narrow_wide_boundary);
  }
  for (std::size_t length = L.narrow_wide_boundary + 1;
       length <= longest_returning; ++length) {
    for (int round = 0; round < 50; ++round) {
      std::string wide(length, '\0');
      for (char& c : wide)
        c = static_cast<char>(byte(random));
      wide[0] = round % 2 ? 'Q' : 'R';
      const Lines pair = Reshape(0, {wide});
      ASSERT_EQ(pair.size(), 2u);
      EXPECT_EQ(Reshape(0, pair), Lines{wide}) << "length " << length;
    }
  }
}

TEST(RecordReshaperTest, LinesOfAnyLengthPassWhole) {
  const std::string long_wide =
      R::Line('Q', R::AllFields(), std::string(1000, 'w'));
  const Lines out = Reshape(0, {long_wide});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], R::Line('Q', R::Upper(0), std::string(1000, 'w')));
  EXPECT_EQ(out[1], R::Line('q', R::Lower(0)));
}

}  // namespace
}  // namespace vunda
