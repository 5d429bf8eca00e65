#ifndef VUNDA_DRIVER_RUN_PLAN_H_
#define VUNDA_DRIVER_RUN_PLAN_H_

#include <string>
#include <string_view>

#include "reshape/split_arrangement.h"

namespace vunda {

// The temporary file of an in-place run, in the working directory.
inline constexpr std::string_view kTempName = "vunda.tmp";

// The files and the arrangement of one run, resolved from the command line.
struct RunPlan {
  std::string input_name;
  // Never empty; kTempName when the run converts the input in place.
  std::string output_name;
  SplitArrangement arrangement = SplitArrangement::Interleaved;

  bool InPlace() const { return output_name == kTempName; }
};

}  // namespace vunda

#endif  // VUNDA_DRIVER_RUN_PLAN_H_
