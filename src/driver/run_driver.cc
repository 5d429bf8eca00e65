#include "driver/run_driver.h"

#include <algorithm>
#include <new>

#include "driver/command_line.h"
#include "driver/shown_name.h"
#include "linefile/input_head.h"
#include "linefile/line_reader.h"
#include "linefile/line_writer.h"
#include "platform/process.h"
#include "reshape/record_layout.h"
#include "reshape/record_reshaper.h"

namespace vunda {

namespace {

// The reshaper's lines are built straight in the writer's batch.
static_assert(LineOutput<LineWriter::Appender>);

// The run's input, which writes out the output's complete units before
// each read unless the output is written behind, and in any case before a
// read fails and before the input is closed: whoever reads the output sees
// every unit complete before the run waits for more input, and a failing
// unit is met before any later read or close can fail.
class InputAfterOutput : public InputFile {
 public:
  InputAfterOutput(InputFile* input, LineWriter* writer)
      : input_(input), writer_(writer) {}

  IoResult Read(char* buffer, std::size_t capacity) override {
    if (!writer_->WritesBehind())
      writer_->WriteOutCompleteUnits();
    const IoResult result = input_->Read(buffer, capacity);
    if (result.code != 0)
      writer_->WriteOutCompleteUnits();
    return result;
  }
  int Close() override {
    writer_->WriteOutCompleteUnits();
    return input_->Close();
  }

 private:
  InputFile* input_;
  LineWriter* writer_;
};

// A line too long for the read buffer passes in pieces: its opening, as
// the reshaper makes it from the line's head, then the rest as it is read.
void ConvertLongLine(std::string_view head, LineReader* reader,
                     RecordReshaper* reshaper, LineWriter* writer) {
  const RecordReshaper::LongLineStart start = reshaper->StartLongLine(head);
  {
    LineWriter::Appender out(writer);
    start.before.HandTo(out);
  }
  for (std::string_view piece : start.opening)
    writer->WritePiece(piece);
  LinePiece piece;
  do {
    piece = reader->ReadMore();
    writer->WritePiece(piece.bytes);
  } while (!piece.last);
  writer->EndLine();
  if (auto lower = reshaper->EndLongLine())
    writer->WriteLine(*lower);
}

// A notice's reason: "cannot WHAT: WHY", WHAT naming the step and file.
std::string Cannot(const std::string& what, const std::string& why) {
  return "cannot " + what + ": " + why;
}

std::string NotInPlace(const std::string& name, const std::string& why) {
  return Cannot("convert " + QuotedName(name) + " in place", why);
}

constexpr const char* kIsTheTempFile = "it is the temporary file itself";
constexpr const char* kReplacedWhileWaiting =
    "another run replaced it while this one waited, and it is left as that "
    "run made it";
constexpr const char* kChangedWhileWaiting =
    "it changed while this run waited, and is left as it now is";

// The words for an error that a file operation reports.
std::string Why(int error) {
  switch (error) {
    case kNotRegularFile:
      return "not a regular file";
    case kLockedByAnotherProgram:
      return "it is locked by another program";
    case kHeldOpenByAnotherProgram:
      return "it is held open by another program";
    case kOpenForWritingByAnotherProgram:
      return "it is open for writing by another program";
    case kMakesNoProgress:
      return "it is held by a program that makes no progress";
    default:
      return SystemErrorText(error);
  }
}

// The directory part of `path`, or none when it has no directory part.
std::optional<std::string> DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return std::nullopt;
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the temp file was not moved to `replaced`, and where the converted
// text is when it stays in the temp file, in `working_directory`. A
// rename that its directory refused names that directory. A rename cannot
// cross file systems, so an input elsewhere is converted from its own
// directory, where that directory lies on the input's own file system
// (`home`): elsewhere (a link in /dev or /proc to the user's file) a run
// there would replace the link itself, so a named output is the way.
std::string NotMoved(const MoveOutcome& moved, const std::string& replaced,
                     bool home, const std::string& working_directory) {
  const std::string system_words = Why(moved.error);
  const std::optional<std::string> directory = DirectoryOf(replaced);
  const std::string text_left = "the converted text is left in " +
                                std::string(kTempName) + " in " +
                                QuotedName(working_directory);
  if (!moved.other_file_system) {
    const std::string why =
        moved.rename_refused
            ? "its directory " +
                  QuotedName(directory.value_or(working_directory)) +
                  " refused the rename (" + system_words + ")"
            : system_words;
    return moved.text_kept ? why + "; " + text_left : why;
  }
  const std::string advice =
      home ? "convert the file from its own directory" +
                 (directory ? " (cd " + QuotedName(*directory) + ")"
                            : std::string()) +
                 ", or with find ... -execdir vunda {} \\;"
           : "name an output instead (vunda " + QuotedName(replaced) +
                 " out.lst)";
  return std::string(kTempName) + " is on another file system (" +
         system_words + "); " + text_left + ": " + advice;
}

// An input that opens, but cannot be converted in place, is told so.
std::string CannotOpenInput(const std::string& name, int error) {
  return error == kNotRegularFile || error == kOpenForWritingByAnotherProgram
             ? NotInPlace(name, Why(error))
             : Cannot("open input " + QuotedName(name), Why(error));
}

}  // namespace

// Runs hold a writer's lock on the files they write; a reader's lock may
// be any program's.
void RunDriver::StandardErrorWaitReport::StillWaiting(const std::string& name,
                                                      LockHolder holder) {
  const std::string line =
      holder == LockHolder::Writer
          ? "vunda: waiting for another run to finish with " + QuotedName(name)
          : "vunda: waiting for another program to let go of " +
                QuotedName(name);
  WriteText(error_, line + "\n");
}

RunEnd ConvertLines(InputFile* input, OutputFile* output,
                    const ConversionOptions& options) {
  LineWriter writer(output, options.batch_units, options.write_behind);
  InputAfterOutput paced_input(input, &writer);
  // A long line's first piece must hold every fixed column of a record.
  LineReader reader(&paced_input,
                    std::max(options.read_buffer, kRecordLayout.TailFirst()));
  RecordReshaper reshaper(options.arrangement);
  // Built into the reader's loop over the lines at hand, with the whole of
  // the line's conversion (output_line.h says why); a lambda takes the
  // attribute in this form.
  const auto convert_line = [&](std::string_view line, std::uint64_t number)
      __attribute__((always_inline)) {
    writer.SetInputLine(number);
    LineWriter::Appender out(&writer);
    reshaper.Feed(line, out);
  };
  try {
    while (!reader.AtEnd()) {
      reader.ReadLinesAtHand(convert_line);
      if (reader.AtEnd())
        break;
      const LinePiece line = reader.ReadLine();
      if (line.last) {
        convert_line(line.bytes, reader.lines_read());
        continue;
      }
      writer.SetInputLine(reader.lines_read());
      ConvertLongLine(line.bytes, &reader, &reshaper, &writer);
    }
    if (auto last = reshaper.Finish())
      writer.WriteLine(*last);
    reader.Close();
    writer.Close();
  } catch (const IoFailure& failure) {
    return RunEnd::Stop(failure);
  } catch (const std::bad_alloc&) {
    // A batch that failed behind the run failed before this.
    try {
      writer.WaitForBatchesBehind();
    } catch (const IoFailure& failure) {
      return RunEnd::Stop(failure);
    }
    throw;
  }
  return RunEnd::Complete();
}

int RunDriver::Run(const std::vector<std::string>& args) {
  if (std::optional<std::string> text = HelpOrVersionText(args))
    return ShowInformation(*text);
  const Resolution resolved = ResolveRunPlan(args);
  const RunEnd end = resolved.plan ? Convert(*resolved.plan)
                                   : RunEnd::Notice(resolved.refusal);
  return FinishRun(console_, streams_, end);
}

// Text that cannot be written (a full disk, a closed pipe) is a failure.
int RunDriver::ShowInformation(const std::string& text) {
  const bool written = WriteText(streams_.output, text);
  return FinishWithStatus(console_, written ? kCompleteStatus : kFailureStatus);
}

// Reads the input's `text` ahead and refuses it, before any output is set
// up, where its lines end in LF alone, since the run would take the whole
// file for one line; else hands it on, read ahead, to `write`, which sets
// the output up and converts into it. Both kinds of run come this way.
template <typename Write>
RunEnd RunDriver::ConvertText(InputFile* text, const std::string& name,
                              Write write) {
  InputHead head(text);
  head.ReadAhead();
  if (head.EndsLinesInLfAlone())
    return RunEnd::Notice(Cannot("convert " + QuotedName(name),
                                 "its lines end in LF alone, not CR LF "
                                 "(convert it with unix2dos first)"));
  return write(&head);
}

RunEnd RunDriver::Convert(RunPlan plan) {
  if (!plan.InPlace())
    DecideByIdentity(&plan, files_->LookUp(plan.written_name, Links::Follow),
                     files_->LookUp(plan.input_name, Links::Follow));
  if (plan.InPlace())
    return ConvertInPlace(plan);
  FileFacts input_facts;
  Opened<InputFile> input = files_->OpenInput(plan.input_name, &input_facts);
  if (!input.file)
    return RunEnd::Notice(CannotOpenInput(plan.input_name, input.error));
  return ConvertText(input.file.get(), plan.input_name, [&](InputFile* text) {
    Opened<OpenedOutput> output =
        files_->OpenOutput(plan.written_name, &wait_report_);
    if (!output.file)
      return RunEnd::Notice(Cannot(
          "create output " + QuotedName(plan.written_name), Why(output.error)));
    // The file opened decides, since the name may lead elsewhere by now.
    // Both files are let go before the input is held, so that the run
    // never waits for its own lock.
    DecideByIdentity(&plan, output.file->Facts(), input_facts);
    if (plan.InPlace()) {
      output.file.reset();
      input.file.reset();
      return ConvertInPlace(plan);
    }
    Opened<OutputFile> emptied = output.file->Empty();
    if (!emptied.file)
      return RunEnd::Notice(Cannot(
          "empty output " + QuotedName(plan.written_name), Why(emptied.error)));
    return ConvertLinesOf(plan, text, input_facts, emptied.file.get());
  });
}

// Only a regular file never waits for more input, so only then is the
// output written behind the conversion, and only when it is large enough
// to gain by it.
RunEnd RunDriver::ConvertLinesOf(const RunPlan& plan, InputFile* input,
                                 const FileFacts& input_facts,
                                 OutputFile* output) {
  const bool behind =
      input_facts.regular && input_facts.size >= smallest_written_behind_;
  ConversionOptions options;
  options.arrangement = plan.arrangement;
  options.write_behind = behind ? writer_thread_ : nullptr;
  return ConvertLines(input, output, options);
}

// The converted text goes to the temp file, which then takes the replaced
// name in one rename: that name never lacks a complete file, where the old
// module deleted the input first. An input that is the temp file, by whatever
// name, is refused before anything is touched. The input's hold, the temp file
// and its lock are given up on return, before any notice waits for a key.
RunEnd RunDriver::ConvertInPlace(const RunPlan& plan) {
  const std::string& input_name = plan.input_name;
  if (files_->ReachesWorkingDirectoryEntry(input_name, kTempName))
    return RunEnd::Notice(NotInPlace(input_name, kIsTheTempFile));
  Opened<HeldInput> input = files_->HoldInput(input_name, &wait_report_);
  if (!input.file)
    return RunEnd::Notice(CannotOpenInput(input_name, input.error));
  const FileFacts& input_facts = input.file->Facts();
  if (auto changed = ChangedWhileWaiting(input_name, input_facts))
    return RunEnd::Notice(*changed);
  if (IsTempFile(input_facts))
    return RunEnd::Notice(NotInPlace(input_name, kIsTheTempFile));
  if (input_facts.access_list_error)
    return RunEnd::Notice(
        Cannot("read the access list of " + QuotedName(input_name),
               Why(input_facts.access_list_error)));
  return ConvertText(input.file->Text(), input_name, [&](InputFile* text) {
    Opened<TempFile> temp =
        files_->CreateTemp(std::string(kTempName), input_facts, &wait_report_);
    if (!temp.file)
      return RunEnd::Notice(Cannot("create " + std::string(kTempName) +
                                       " in the working directory " +
                                       QuotedName(files_->WorkingDirectory()),
                                   WhyNoTemp(temp.error)));
    if (auto changed = ChangedWhileWaiting(input_name, input_facts))
      return RunEnd::Notice(*changed);
    const RunEnd end =
        ConvertLinesOf(plan, text, input_facts, temp.file->Output());
    if (end.kind != RunEnd::Kind::Complete)
      return end;
    return EndOfMove(*plan.replaced_name, input_facts,
                     temp.file->MoveInto(*plan.replaced_name, *input.file));
  });
}

// Why the temp file could not be set up. Only the owner of a leftover
// in a sticky directory may remove it, so the reason names the owner.
std::string RunDriver::WhyNoTemp(int error) {
  if (error != kLeftoverOfAnotherUser)
    return Why(error);
  const std::optional<FileFacts> leftover =
      files_->LookUp(std::string(kTempName), Links::DoNotFollow);
  const std::string owner =
      leftover ? " (uid " + std::to_string(leftover->owner) + ")" : "";
  return "it holds another user's " + std::string(kTempName) + owner +
         ", which this user may not remove from a sticky directory";
}

// True when the directory of `replaced` lies on the file system of
// `input`, the file it leads to: a run from there can replace it.
bool RunDriver::InputsOwnDirectory(const std::string& replaced,
                                   const FileFacts& input) {
  const std::optional<FileFacts> directory =
      files_->LookUp(DirectoryOf(replaced).value_or("."), Links::Follow);
  return directory && directory->device == input.device;
}

// A run that waited may have waited for another run that replaced the
// input meanwhile: converting the text read before would undo that run's
// work, or be thrown away at the end. So after a wait the input's name
// must still lead to the held file, unchanged; the reason, if not.
std::optional<std::string> RunDriver::ChangedWhileWaiting(
    const std::string& input, const FileFacts& held) {
  if (!wait_report_.WaitedSinceAsked())
    return std::nullopt;
  const std::optional<FileFacts> now = files_->LookUp(input, Links::Follow);
  if (now && now->UnchangedSince(held))
    return std::nullopt;
  return NotInPlace(input, now && !now->SameFileAs(held)
                               ? kReplacedWhileWaiting
                               : kChangedWhileWaiting);
}

// Once the rename has happened the run is complete, whatever follows:
// running it again would undo the conversion. A replacement that could not be
// given the `input`'s owner is never made: it would take the file from its
// owner, and keep its set-user-ID bit under another.
RunEnd RunDriver::EndOfMove(const std::string& replaced, const FileFacts& input,
                            const MoveOutcome& moved) {
  RunEnd end = RunEnd::Complete();
  switch (moved.kind) {
    case MoveOutcome::Kind::Durable:
      break;
    case MoveOutcome::Kind::NotDurable:
      end.WarnNotDurable(replaced, SystemErrorText(moved.error));
      break;
    case MoveOutcome::Kind::AccessNotCarried:
      end.WarnAccessListNotCarried(replaced, SystemErrorText(moved.error));
      break;
    case MoveOutcome::Kind::TargetChanged:
      return RunEnd::Notice(
          Cannot("replace " + QuotedName(replaced),
                 "it changed during the run, and is left as it now is"));
    case MoveOutcome::Kind::OwnerNotGiven:
      return RunEnd::Notice(Cannot("replace " + QuotedName(replaced),
                                   "its owner (uid " +
                                       std::to_string(input.owner) +
                                       ") cannot be given to the new file: " +
                                       SystemErrorText(moved.error)));
    case MoveOutcome::Kind::Failed:
      return RunEnd::Notice(
          Cannot("replace " + QuotedName(replaced),
                 NotMoved(moved, replaced, InputsOwnDirectory(replaced, input),
                          files_->WorkingDirectory())));
  }
  if (moved.group_error)
    end.WarnGroupNotKept(replaced, SystemErrorText(moved.group_error));
  return end;
}

// Decided by the files the names reach, where the old module compared
// the texts and could empty its own input. An output that is the temp file by
// another path converts the input in place, as the temp file's own name does.
// An output that is the input's file by another name gets the text through the
// temp file, so that the input is never emptied by writing its output.
void RunDriver::DecideByIdentity(RunPlan* plan,
                                 const std::optional<FileFacts>& output,
                                 const std::optional<FileFacts>& input) {
  if (ReachesTempFile(plan->written_name, output))
    plan->ReplaceThroughTemp(plan->input_name);
  else if (input && input->regular && output &&
           SameFile(*plan, *output, *input))
    plan->ReplaceThroughTemp(plan->written_name);
}

// The output and the input are one file: by identity, or where the file
// system tells none, by the full paths the names give.
bool RunDriver::SameFile(const RunPlan& plan, const FileFacts& output,
                         const FileFacts& input) {
  if (output.identity_known && input.identity_known)
    return output.SameFileAs(input);
  return files_->NameOneFile(plan.written_name, plan.input_name);
}

// True when `path`, whose file has `facts` where it exists, reaches the
// working directory's temp file: the same file, or the same entry (also
// through a dangling link) while no file stands there yet, so that
// nothing is ever created there through a link.
bool RunDriver::ReachesTempFile(const std::string& path,
                                const std::optional<FileFacts>& facts) {
  return (facts && IsTempFile(*facts)) ||
         files_->ReachesWorkingDirectoryEntry(path, kTempName);
}

// True when `file` is what the working directory's temp-file entry holds.
bool RunDriver::IsTempFile(const FileFacts& file) {
  const std::optional<FileFacts> temp =
      files_->LookUp(std::string(kTempName), Links::DoNotFollow);
  return temp && temp->SameFileAs(file);
}

}  // namespace vunda
