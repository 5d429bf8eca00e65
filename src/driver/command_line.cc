#include "driver/command_line.h"

namespace vunda {

namespace {

constexpr std::string_view kBlockSwitch = "/err";

}  // namespace

std::optional<RunPlan> ResolveRunPlan(const std::vector<std::string>& args) {
  RunPlan plan;
  if (!args.empty())
    plan.input_name = args[0];
  std::string output_name = args.size() > 1 ? args[1] : "";
  if (plan.input_name.empty())
    return std::nullopt;
  if (output_name == kBlockSwitch) {
    plan.arrangement = SplitArrangement::Block;
    output_name.clear();
  }
  if (output_name.empty() || output_name == plan.input_name ||
      output_name == kTempName)
    plan.ReplaceThroughTemp(plan.input_name);
  else
    plan.written_name = output_name;
  return plan;
}

}  // namespace vunda
