#ifndef VUNDA_DRIVER_COMMAND_LINE_H_
#define VUNDA_DRIVER_COMMAND_LINE_H_

// The command line: what a run is asked to do, and the help and version
// texts. Resolving it cannot fail in any way but an absent answer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reshape/split_arrangement.h"

namespace vunda {

// The temporary file of an in-place run, in the working directory.
inline constexpr std::string_view kTempName = "vunda.tmp";

// What one run does: which file it reads, which file it writes, and which
// name, if any, the written file then replaces.
struct RunPlan {
  std::string input_name;
  // The named output, or kTempName when the run converts in place.
  std::string written_name;
  // When converting in place, the name that the temp file takes once the
  // text is complete: the input's, or another name of the input's file.
  std::optional<std::string> replaced_name;
  SplitArrangement arrangement = SplitArrangement::Interleaved;

  bool InPlace() const { return replaced_name.has_value(); }

  // Makes the run write through the temp file and then replace `name`.
  void ReplaceThroughTemp(std::string name) {
    written_name = kTempName;
    replaced_name = std::move(name);
  }
};

// The plan of a run, or why the command line asks for none: a reason in
// English for standard error.
struct Resolution {
  std::optional<RunPlan> plan;
  std::string refusal;
};

// Resolves the arguments (after the program name) into a plan: the input
// name, then either the switch "/err" (Block arrangement, in place) or an
// output name. No output name, the input's own name or the temp file's
// name means in place. A third argument is taken, and ignored, only after
// "/err"; any other further name is refused, since a shell's `vunda *.lst`
// would otherwise write the first file's conversion over the second, as
// the old module did.
// Names are compared as texts here; which files they reach is for the run
// to find out.
Resolution ResolveRunPlan(const std::vector<std::string>& args);

// What `vunda --help` (or `-h`) and `vunda --version` print. Only as the
// sole argument: with anything after it, the name is a file's as always,
// and a file of that name alone is reached as ./--help.
std::optional<std::string> HelpOrVersionText(
    const std::vector<std::string>& args);

}  // namespace vunda

#endif  // VUNDA_DRIVER_COMMAND_LINE_H_
