#ifndef VUNDA_DRIVER_COMMAND_LINE_H_
#define VUNDA_DRIVER_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

#include "driver/run_plan.h"

namespace vunda {

// Resolves the arguments (after the program name) into a plan: the input
// name, then either the switch "/err" (Block arrangement, in place) or an
// output name. No output name, the input's own name or the temp file's
// name means in place. Arguments after the second are ignored. None
// without an input name. Names are compared as texts here; which files
// they reach is for the run to find out.
std::optional<RunPlan> ResolveRunPlan(const std::vector<std::string>& args);

}  // namespace vunda

#endif  // VUNDA_DRIVER_COMMAND_LINE_H_
