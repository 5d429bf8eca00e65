#include "driver/command_line.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

struct PlanCase {
  std::vector<std::string> args;
  std::string output_name;
  SplitArrangement arrangement;
};

TEST(ResolveRunPlanTest, ResolvesOutputAndArrangement) {
  const auto I = SplitArrangement::Interleaved;
  const auto B = SplitArrangement::Block;
  const PlanCase cases[] = {
      {{"a.lst"}, "vunda.tmp", I},
      {{"a.lst", ""}, "vunda.tmp", I},
      {{"a.lst", "a.lst"}, "vunda.tmp", I},
      {{"a.lst", "/err"}, "vunda.tmp", B},
      {{"a.lst", "/err", "b.lst"}, "vunda.tmp", B},
      {{"a.lst", "/ERR"}, "/ERR", I},
      {{"a.lst", "b.lst"}, "b.lst", I},
      {{"a.lst", "b.lst", "c.lst"}, "b.lst", I},
      {{"a.lst", "vunda.tmp"}, "vunda.tmp", I},
      {{"a.lst", "./a.lst"}, "./a.lst", I},  // same file: found later
  };
  for (const PlanCase& c : cases) {
    std::optional<RunPlan> plan = ResolveRunPlan(c.args);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->input_name, c.args[0]);
    EXPECT_EQ(plan->output_name, c.output_name) << c.args.size();
    EXPECT_EQ(plan->arrangement, c.arrangement) << c.output_name;
  }
}

TEST(ResolveRunPlanTest, NeedsAnInputName) {
  EXPECT_FALSE(ResolveRunPlan({}).has_value());
  EXPECT_FALSE(ResolveRunPlan({""}).has_value());
  EXPECT_FALSE(ResolveRunPlan({"", "b.lst"}).has_value());
}

TEST(ResolveRunPlanTest, KeepsLongNamesWhole) {
  const std::string long_name = std::string(300, 'n') + ".lst";
  std::optional<RunPlan> plan = ResolveRunPlan({"in", long_name});
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->output_name, long_name);
}

}  // namespace
}  // namespace vunda
