#ifndef VUNDA_DRIVER_RUN_END_H_
#define VUNDA_DRIVER_RUN_END_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "linefile/io_failure.h"

namespace vunda {

class Console;

// Exit statuses. A run ends with kCompleteStatus when its work is done,
// kFailureStatus after the failure notice, the I/O stop's code after a
// failed read, write or close (linefile/io_failure.h names those with a
// meaning of their own), kBreakStatus once a break is acted on, and
// kOutOfMemoryStatus, the old runtime's heap overflow error, when memory
// runs out.
inline constexpr int kCompleteStatus = 0;
// The old module exited 0 after its notice; scripts could not tell.
inline constexpr int kFailureStatus = 1;
inline constexpr int kOutOfMemoryStatus = 203;
inline constexpr int kBreakStatus = 255;

// How a run ends: its work complete, with the failure notice (for every
// failure that the run checks: no input name, a file that cannot be
// opened, created or put in place), or with the I/O stop. A notice comes
// with its reason, and a complete run may carry a warning: what it did
// but could not confirm. Both are one line for standard error.
struct RunEnd {
  enum class Kind { Complete, Notice, Stop };

  static RunEnd Complete() { return {Kind::Complete, {}, {}}; }
  // With `reason`, in English: what failed and why ("cannot open input
  // 'x.lst': No such file or directory").
  static RunEnd Notice(std::string reason) {
    return {Kind::Notice, {}, "vunda: " + reason + "\n"};
  }
  static RunEnd Stop(const IoFailure& stop) { return {Kind::Stop, stop, {}}; }

  // Warnings of a complete run that replaced `replaced`, for `reason`:
  // the rename may not survive a power cut;
  void WarnNotDurable(const std::string& replaced, const std::string& reason);
  // the file admits only its owner, since its access list could not be
  // given to it;
  void WarnAccessListNotCarried(const std::string& replaced,
                                const std::string& reason);
  // the file's group has no access to it, since its group could not be
  // given to it.
  void WarnGroupNotKept(const std::string& replaced, const std::string& reason);

  Kind kind;
  IoFailure stop;  // for Kind::Stop: the failed read, write or close
  // The notice's reason, a line, or a complete run's warnings, a line
  // each; or empty.
  std::string words;
};

// "Runtime error NNN at OOOO:LLLL." and CR LF: the code in three decimal
// digits, the operation and the low 16 bits of the line number in hex.
std::string IoStopReport(const IoFailure& stop);

// Where a run's own text goes besides the console: the I/O stop's report
// to standard output; a notice's reason, a complete run's warning and the
// word that a run waits to standard error.
struct StandardStreams {
  std::FILE* output;
  std::FILE* error;
};

// Shows what `end` calls for and returns the process's exit status: the
// failure notice on `console`, after its reason, with its key wait; the
// I/O stop's report; or a complete run's warning. A break noted by then is
// acted on instead, right after the text that reaches the screen, during the
// key wait, or at the end.
int FinishRun(Console* console, const StandardStreams& streams,
              const RunEnd& end);

// The end of a run that did no conversion (help, version): `status`, or
// the break's status when a break was noted.
int FinishWithStatus(Console* console, int status);

}  // namespace vunda

#endif  // VUNDA_DRIVER_RUN_END_H_
