#ifndef VUNDA_DRIVER_RUN_DRIVER_H_
#define VUNDA_DRIVER_RUN_DRIVER_H_

#include <cstdio>
#include <string>
#include <vector>

#include "driver/io_stop.h"
#include "driver/run_plan.h"
#include "linefile/file_port.h"
#include "platform/file_system.h"

namespace vunda {

class Console;

// One run of the program: resolves the command line, opens the input and
// creates the output, converts every line, and when converting in place
// moves the converted text into the input's place. Every failure it checks
// ends with the failure notice; a failed read, write or close with the I/O
// stop.
class RunDriver {
 public:
  // The I/O stop's report goes to `standard_output`.
  RunDriver(Console* console, FileSystem* files, std::FILE* standard_output)
      : console_(console), files_(files), standard_output_(standard_output) {}

  // Carries out the run for `args` (after the program name) and returns
  // the process's exit status.
  int Run(const std::vector<std::string>& args);

 private:
  int ConvertInto(const RunPlan& plan, InputFile* input);
  int ConvertInPlace(const RunPlan& plan, InputFile* input,
                     const FileFacts& input_facts);
  int Fail();

  int Stop(const IoStop& stop);

  Console* console_;
  FileSystem* files_;
  std::FILE* standard_output_;
};

}  // namespace vunda

#endif  // VUNDA_DRIVER_RUN_DRIVER_H_
