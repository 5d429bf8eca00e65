#include "driver/command_line.h"

namespace vunda {

namespace {

constexpr std::string_view kBlockSwitch = "/err";

}  // namespace

std::optional<RunPlan> ResolveRunPlan(const std::vector<std::string>& args) {
  RunPlan plan;
  if (!args.empty())
    plan.input_name = args[0];
  if (args.size() > 1)
    plan.output_name = args[1];
  if (plan.input_name.empty())
    return std::nullopt;
  if (plan.output_name == kBlockSwitch) {
    plan.arrangement = SplitArrangement::Block;
    plan.output_name.clear();
  }
  if (plan.output_name.empty() || plan.output_name == plan.input_name)
    plan.output_name = kTempName;
  return plan;
}

}  // namespace vunda
