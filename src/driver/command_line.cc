#include "driver/command_line.h"

namespace vunda {

namespace {

constexpr std::string_view kBlockSwitch = "/err";
constexpr std::string_view kUsageLine = "usage: vunda INPUT [OUTPUT | /err]";

constexpr const char* kUsage =
    "Usage: vunda INPUT [OUTPUT | /err]\n"
    "\n"
    "Reshapes a fixed-column listing in one pass: every wide record line\n"
    "(Q or R, 79 bytes or more) is split into a narrow pair, every matching\n"
    "narrow pair (same key, under 78 bytes: Q with q or R with r in either\n"
    "order, or Q with Q or R with R, the later line then the upper one) is\n"
    "joined into one wide line, and all other lines are copied unchanged.\n"
    "\n"
    "  vunda INPUT           convert INPUT in place, fields 1 3 5 / 2 4 6\n"
    "  vunda INPUT /err      convert INPUT in place, fields 1 2 3 / 4 5 6\n"
    "  vunda INPUT OUTPUT    write the conversion to OUTPUT, INPUT untouched\n"
    "\n"
    "In place, the text goes to vunda.tmp in the working directory, which\n"
    "then replaces INPUT in one rename.\n"
    "\n"
    "Exit status:\n"
    "  0        the conversion is complete\n"
    "  1        the failure notice: no input named, or a file that cannot\n"
    "           be opened, created or put in place\n"
    "  101      disk or file-size limit full (\"Runtime error 101 at ...\")\n"
    "  150-162  device fault; other codes: the failed call's errno\n"
    "  255      a break key\n"
    "\n"
    "Break keys: the quit key (Ctrl-\\, standing for Ctrl-Break) lets the\n"
    "run finish, then shows ^C; Ctrl-C while the run works ends it at once.\n";

}  // namespace

Resolution ResolveRunPlan(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty())
    return {std::nullopt, "no input file named; " + std::string(kUsageLine)};
  if (args.size() > 2 && args[1] != kBlockSwitch)
    return {std::nullopt,
            args[2] == kBlockSwitch
                ? "/err cannot be combined with an output name"
                : "too many names: vunda converts one file a run; for "
                  "several, run it once a file: for f in *.lst; do vunda "
                  "\"$f\"; done"};
  RunPlan plan;
  plan.input_name = args[0];
  std::string output_name = args.size() > 1 ? args[1] : "";
  if (output_name == kBlockSwitch) {
    plan.arrangement = SplitArrangement::Block;
    output_name.clear();
  }
  if (output_name.empty() || output_name == plan.input_name ||
      output_name == kTempName)
    plan.ReplaceThroughTemp(plan.input_name);
  else
    plan.written_name = output_name;
  return {plan, ""};
}

std::optional<std::string> HelpOrVersionText(
    const std::vector<std::string>& args) {
  if (args.size() != 1)
    return std::nullopt;
  if (args[0] == "--help" || args[0] == "-h")
    return kUsage;
  if (args[0] == "--version")
    return std::string("vunda ") + VUNDA_VERSION + "\n";
  return std::nullopt;
}

}  // namespace vunda
