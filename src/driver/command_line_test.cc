/*
 * Checks how argument lists become plans or refusals, by comparing the fields of what
 * ResolveRunPlan returns. One table pairs accepted arguments with the expected plan, a second
 * lists arguments that must give no plan, and a last case covers a long name. No file is created,
 * since the names are compared only as texts.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

// The input name has no field of its own: it is expected to be args[0] in every case.
struct PlanCase {
  std::vector<std::string> args;
  std::string written_name;
  std::optional<std::string> replaced_name;
  SplitArrangement arrangement;
};

TEST(ResolveRunPlanTest, ResolvesOutputAndArrangement) {
  const auto I = SplitArrangement::Interleaved;
  const auto B = SplitArrangement::Block;
  // The switch is matched exactly, so /ERR in capitals is an ordinary output name and leaves the
  // arrangement Interleaved.
  const PlanCase cases[] = {
      {{"a.lst"}, "vunda.tmp", "a.lst", I},
      {{"a.lst", ""}, "vunda.tmp", "a.lst", I},
      {{"a.lst", "a.lst"}, "vunda.tmp", "a.lst", I},
      {{"a.lst", "/err"}, "vunda.tmp", "a.lst", B},
      {{"a.lst", "/err", "b.lst"}, "vunda.tmp", "a.lst", B},
      {{"a.lst", "/ERR"}, "/ERR", std::nullopt, I},
      {{"a.lst", "b.lst"}, "b.lst", std::nullopt, I},
      {{"a.lst", "vunda.tmp"}, "vunda.tmp", "a.lst", I},
      // Another name of either file is found by the run, not by its text.
      {{"a.lst", "./a.lst"}, "./a.lst", std::nullopt, I},
      {{"a.lst", "./vunda.tmp"}, "./vunda.tmp", std::nullopt, I},
  };
  for (const PlanCase& c : cases) {
    std::optional<RunPlan> plan = ResolveRunPlan(c.args).plan;
    // Must stop the test here, because the lines below dereference the plan.
    ASSERT_TRUE(plan.has_value());
    // Names the failing case by its second argument, which a case with one argument does not have.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(one argument)");
    EXPECT_EQ(plan->input_name, c.args[0]);
    EXPECT_EQ(plan->written_name, c.written_name);
    EXPECT_EQ(plan->replaced_name, c.replaced_name);
    EXPECT_EQ(plan->InPlace(), c.replaced_name.has_value());
    EXPECT_EQ(plan->arrangement, c.arrangement);
  }
}

// No input, or names that a shell's glob may have made: refused with a
// reason, so that no file is written over with another's conversion.
TEST(ResolveRunPlanTest, RefusesWhatNamesNoSingleRun) {
  // The empty name is tried alone and with an output name, and the switch in third place, where it
  // does not lift the limit of two names.
  const std::vector<std::string> refused[] = {
      {},
      {""},
      {"", "b.lst"},
      {"a.lst", "b.lst", "c.lst"},
      {"a.lst", "b.lst", "c.lst", "d.lst"},
      {"a.lst", "b.lst", "/err"},
  };
  for (const std::vector<std::string>& args : refused) {
    const Resolution resolved = ResolveRunPlan(args);
    EXPECT_FALSE(resolved.plan.has_value()) << args.size() << " arguments";
    EXPECT_NE(resolved.refusal, "") << args.size() << " arguments";
  }
}

TEST(ResolveRunPlanTest, KeepsLongNamesWhole) {
  // 304 characters, which must come back uncut as the written name.
  const std::string long_name = std::string(300, 'n') + ".lst";
  std::optional<RunPlan> plan = ResolveRunPlan({"in", long_name}).plan;
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->written_name, long_name);
}

}  // namespace
}  // namespace vunda
