#ifndef VUNDA_DRIVER_RUN_PLAN_H_
#define VUNDA_DRIVER_RUN_PLAN_H_

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace vunda

#endif  // VUNDA_DRIVER_RUN_PLAN_H_
