#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reshape/record_layout.h"
#include "reshape/record_reshaper.h"

namespace vunda {
namespace {

// The one place the unit tests pin the listings' own layout as the README
// and the manual tell it: every other unit test takes its numbers from
// the table, so that a change of the layout is an edit of the table and
// of this test (the end-to-end fixtures pin what users see on their own).
TEST(RecordLayoutTest, TheListingsLayoutIsAsUsersAreTold) {
  EXPECT_EQ(kRecordLayout.Key().first, 2u);
  EXPECT_EQ(kRecordLayout.Key().last, 14u);
  const std::size_t firsts[] = {15, 29, 43, 57, 71, 85};
  ASSERT_EQ(kRecordLayout.fields, std::size(firsts));
  for (std::size_t field = 1; field <= kRecordLayout.fields; ++field) {
    EXPECT_EQ(kRecordLayout.Field(field).first, firsts[field - 1]);
    EXPECT_EQ(kRecordLayout.Field(field).width(), 14u);
  }
  EXPECT_EQ(kRecordLayout.TailFirst(), 99u);
  EXPECT_EQ(kRecordLayout.NarrowTailFirst(), 57u);
  // Narrow lines are shorter than 78 bytes, wide ones 79 or more.
  EXPECT_EQ(kRecordLayout.narrow_wide_boundary, 78u);
}

// A table that no record could follow is refused: a narrow line's fixed
// part must fit under the boundary, every arrangement must place each
// field once, and the fields must split evenly between two lines.
TEST(RecordLayoutTest, TablesThatNoRecordFollowsAreNotValid) {
  RecordLayout fits = kRecordLayout;
  fits.narrow_wide_boundary = kRecordLayout.NarrowTailFirst();
  EXPECT_TRUE(fits.Valid()) << "a narrow part of boundary - 1 bytes fits";

  RecordLayout narrow_too_long = kRecordLayout;
  narrow_too_long.narrow_wide_boundary = kRecordLayout.NarrowTailFirst() - 1;
  EXPECT_FALSE(narrow_too_long.Valid());

  RecordLayout field_twice = kRecordLayout;
  field_twice.fields_of[0][1] = field_twice.fields_of[0][0];
  EXPECT_FALSE(field_twice.Valid());

  RecordLayout odd_fields = kRecordLayout;
  odd_fields.fields = 5;
  EXPECT_FALSE(odd_fields.Valid());

  RecordLayout no_arrangement = kRecordLayout;
  no_arrangement.arrangements = 0;
  EXPECT_FALSE(no_arrangement.Valid());
}

// A 120-byte wide line splits into a 78-byte upper line, which is no
// narrow line any more, and a 56-byte lower one; Block keeps fields 1, 2
// and 3 above and puts 4, 5 and 6 below.
TEST(ListingLayoutTest, SplitOf120ByteLineGivesA78ByteUpperLine) {
  std::string wide = "Q" + std::string(13, 'K');
  for (char field = '1'; field <= '6'; ++field)
    wide += std::string(14, field);
  wide += std::string(22, 't');
  ASSERT_EQ(wide.size(), 120u);
  for (SplitArrangement arrangement :
       {SplitArrangement::Interleaved, SplitArrangement::Block}) {
    RecordReshaper reshaper(arrangement);
    std::vector<std::string> lines;
    for (const auto& line : reshaper.Feed(wide))
      lines.push_back(line.ToString());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 78u);
    EXPECT_EQ(lines[1].size(), 56u);
    const std::string upper =
        arrangement == SplitArrangement::Block ? "111222333" : "111333555";
    EXPECT_EQ(lines[0].substr(14, 3) + lines[0].substr(28, 3) +
                  lines[0].substr(42, 3),
              upper);
  }
}

}  // namespace
}  // namespace vunda
