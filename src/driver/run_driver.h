#ifndef VUNDA_DRIVER_RUN_DRIVER_H_
#define VUNDA_DRIVER_RUN_DRIVER_H_

#include <string>
#include <vector>

#include "driver/run_plan.h"
#include "linefile/file_port.h"
#include "platform/files.h"

namespace vunda {

class Console;

// One run of the program: resolves the command line, opens the input and
// creates the output, converts every line, and when converting in place
// moves the converted text into the input's place. Every failure it checks
// ends with the failure notice; a failed read, write or close with the I/O
// stop.
class RunDriver {
 public:
  explicit RunDriver(Console* console) : console_(console) {}

  // Carries out the run for `args` (after the program name) and returns
  // the process's exit status.
  int Run(const std::vector<std::string>& args);

 private:
  int ConvertInto(const RunPlan& plan, InputFile* input);
  int ConvertInPlace(const RunPlan& plan, InputFile* input,
                     const FileFacts& input_facts);
  int Fail();

  Console* console_;
};

}  // namespace vunda

#endif  // VUNDA_DRIVER_RUN_DRIVER_H_
