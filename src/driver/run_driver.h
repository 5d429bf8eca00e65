#ifndef VUNDA_DRIVER_RUN_DRIVER_H_
#define VUNDA_DRIVER_RUN_DRIVER_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/command_line.h"
#include "driver/run_end.h"
#include "linefile/file_port.h"
#include "linefile/line_reader.h"
#include "linefile/line_writer.h"
#include "linefile/worker_port.h"
#include "platform/file_system.h"

namespace vunda {

class Console;

// How ConvertLines converts: the arrangement of its splits; lines longer
// than `read_buffer` pass in pieces; complete units leave in batches of up
// to `batch_units`. Given `write_behind`, full batches are written behind
// the conversion on it; only for an input that never waits for more (a
// regular file), since complete units are then written out only before a
// failure is reported, not before every read.
struct ConversionOptions {
  SplitArrangement arrangement = SplitArrangement::Interleaved;
  std::size_t read_buffer = LineReader::kDefaultBufferSize;
  std::size_t batch_units = LineWriter::kDefaultBatchUnits;
  Worker* write_behind = nullptr;
};

// Passes every input line through a RecordReshaper into the output, then
// closes the input and the output, in memory that does not grow with the
// input. A failed read, write or close stops it with the input line it
// happened at.
RunEnd ConvertLines(InputFile* input, OutputFile* output,
                    const ConversionOptions& options);

// The smallest input whose output the program writes behind the
// conversion: below it, starting a thread and handing it each batch takes
// longer than the writes it overlaps.
inline constexpr std::uint64_t kSmallestInputWrittenBehind = 3 << 20;

// What a run is given of the platform.
struct RunContext {
  Console* console;
  FileSystem* files;
  StandardStreams streams;
  // Writes the output behind the conversion, for an input of at least
  // `smallest_written_behind` bytes; otherwise, or with none, the run
  // writes every batch itself.
  Worker* writer_thread = nullptr;
  std::uint64_t smallest_written_behind = 0;
};

// One run of the program: resolves the command line, opens the input and
// creates the output, converts every line, and when converting in place
// moves the converted text into the place it replaces. Which files the
// names reach decides how the text is written, before anything is emptied.
// The steps report how the run ends as a RunEnd; Run alone turns that into
// what the user sees and the exit status.
class RunDriver {
 public:
  explicit RunDriver(const RunContext& context)
      : console_(context.console),
        files_(context.files),
        streams_(context.streams),
        writer_thread_(context.writer_thread),
        smallest_written_behind_(context.smallest_written_behind),
        wait_report_(context.streams.error) {}

  // Carries out the run for `args` (after the program name) and returns
  // the process's exit status.
  int Run(const std::vector<std::string>& args);

 private:
  int ShowInformation(const std::string& text);
  RunEnd Convert(RunPlan plan);
  template <typename Write>
  RunEnd ConvertText(InputFile* text, const std::string& name, Write write);
  RunEnd ConvertInPlace(const RunPlan& plan);
  std::optional<std::string> ChangedWhileWaiting(const std::string& input,
                                                 const FileFacts& held);
  std::string WhyNoTemp(int error);
  bool InputsOwnDirectory(const std::string& replaced, const FileFacts& input);
  void DecideByIdentity(RunPlan* plan, const std::optional<FileFacts>& output,
                        const std::optional<FileFacts>& input);
  bool SameFile(const RunPlan& plan, const FileFacts& output,
                const FileFacts& input);
  bool ReachesTempFile(const std::string& path,
                       const std::optional<FileFacts>& facts);
  bool IsTempFile(const FileFacts& file);
  RunEnd EndOfMove(const std::string& replaced, const FileFacts& input,
                   const MoveOutcome& moved);
  RunEnd ConvertLinesOf(const RunPlan& plan, InputFile* input,
                        const FileFacts& input_facts, OutputFile* output);

  // Says on standard error that the run waits for another's lock, and
  // keeps whether it waited.
  class StandardErrorWaitReport : public LockWaitReport {
   public:
    explicit StandardErrorWaitReport(std::FILE* error) : error_(error) {}
    void WaitBegins(const std::string&) override { waited_ = true; }
    void StillWaiting(const std::string& name, LockHolder holder) override;

    // True when a wait began since the last time this was asked.
    bool WaitedSinceAsked() { return std::exchange(waited_, false); }

   private:
    std::FILE* error_;
    bool waited_ = false;
  };

  Console* console_;
  FileSystem* files_;
  StandardStreams streams_;
  Worker* writer_thread_;
  std::uint64_t smallest_written_behind_;
  StandardErrorWaitReport wait_report_;
};

}  // namespace vunda

#endif  // VUNDA_DRIVER_RUN_DRIVER_H_
