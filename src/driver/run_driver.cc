#include "driver/run_driver.h"

#include "driver/command_line.h"
#include "driver/failure_screen.h"
#include "driver/information.h"
#include "driver/io_stop.h"
#include "driver/process_end.h"
#include "driver/replacement.h"
#include "driver/run_loop.h"

namespace vunda {

int RunDriver::Run(const std::vector<std::string>& args) {
  if (std::optional<std::string> text = InformationFor(args)) {
    std::fputs(text->c_str(), standard_output_);
    std::fflush(standard_output_);
    return EndProcess(console_, 0);
  }
  std::optional<RunPlan> plan = ResolveRunPlan(args);
  if (!plan)
    return Fail();
  FileFacts input_facts;
  std::unique_ptr<InputFile> input =
      files_->OpenInput(plan->input_name, &input_facts);
  if (!input)
    return Fail();
  if (!plan->InPlace() && NamesInput(files_, plan->output_name, input_facts))
    plan->output_name = kTempName;
  if (plan->InPlace())
    return ConvertInPlace(*plan, input.get(), input_facts);
  return ConvertInto(*plan, input.get());
}

int RunDriver::ConvertInto(const RunPlan& plan, InputFile* input) {
  std::unique_ptr<OutputFile> output = files_->CreateOutput(plan.output_name);
  if (!output)
    return Fail();
  if (std::optional<IoStop> stop =
          RunLoop(plan.arrangement, input, output.get()))
    return Stop(*stop);
  return EndProcess(console_, 0);
}

// The converted text goes to the temp file, which then takes the input's
// name in one rename: the input name never lacks a complete file.
int RunDriver::ConvertInPlace(const RunPlan& plan, InputFile* input,
                              const FileFacts& input_facts) {
  if (!CanReplaceInPlace(files_, input_facts))
    return Fail();
  std::unique_ptr<TempFile> temp = files_->CreateTemp(std::string(kTempName));
  if (!temp)
    return Fail();
  std::unique_ptr<OutputFile> output = temp->OpenOutput();
  if (!output)
    return Fail();
  if (std::optional<IoStop> stop =
          RunLoop(plan.arrangement, input, output.get()))
    return Stop(*stop);
  if (!temp->MoveInto(plan.input_name, input_facts))
    return Fail();
  temp.reset();  // lets a waiting run have the temp file's name
  return EndProcess(console_, 0);
}

int RunDriver::Fail() { return ShowFailureScreen(console_); }

int RunDriver::Stop(const IoStop& stop) {
  return StopOnIo(console_, standard_output_, stop);
}

}  // namespace vunda
