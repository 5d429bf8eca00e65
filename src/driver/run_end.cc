#include "driver/run_end.h"

#include <algorithm>
#include <string_view>

#include "driver/shown_name.h"
#include "platform/console.h"
#include "platform/process.h"

namespace vunda {

namespace {

constexpr int kLargestReportedCode = 999;

// The notice's bytes, CR LF included, are what users' scripts and eyes
// have always seen; they never change.
constexpr std::string_view kNotice[] = {
    "Chyba v modulu VUNDA (dodatek k SW KALMIR).\r\n",
    "\r\n",
    "Stisknete nejakou klavesu...\r\n",
};

// Drops the keys typed ahead, shows "^C" and returns the break's status.
int ActOnBreak(Console* console) {
  console->DiscardTypedAhead();
  console->Write("^C\r\n");
  return kBreakStatus;
}

int ShowNotice(Console* console) {
  for (std::string_view line : kNotice) {
    console->Write(line);
    if (console->BreakNoted())
      return ActOnBreak(console);
  }
  if (!console->WaitForKey())
    return ActOnBreak(console);
  return FinishWithStatus(console, kFailureStatus);
}

int ReportStop(Console* console, std::FILE* standard_output,
               const IoFailure& stop) {
  if (console->BreakNoted())
    return ActOnBreak(console);
  const std::string report = IoStopReport(stop);
  std::fwrite(report.data(), 1, report.size(), standard_output);
  std::fflush(standard_output);
  return stop.code;
}

}  // namespace

std::string IoStopReport(const IoFailure& stop) {
  // The report's code has three digits; a platform error number above
  // 999 (Windows has them) shows as 999, and the exit status keeps it.
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n",
                std::min(stop.code, kLargestReportedCode),
                static_cast<unsigned>(stop.operation),
                static_cast<unsigned>(stop.line & 0xffff));
  return report;
}

namespace {

// A complete run's warning: "vunda: warning: NAME is converted, but ...".
std::string ConvertedBut(const std::string& replaced, const std::string& what) {
  return "vunda: warning: " + ShownName(replaced) + " is converted, but " +
         what + "\n";
}

}  // namespace

void RunEnd::WarnNotDurable(const std::string& replaced,
                            const std::string& reason) {
  words += ConvertedBut(
      replaced, "the rename could not be flushed to disk (" + reason + ")");
}

void RunEnd::WarnAccessListNotCarried(const std::string& replaced,
                                      const std::string& reason) {
  words +=
      ConvertedBut(replaced, "its access list could not be carried over (" +
                                 reason + "); it admits only its owner");
}

void RunEnd::WarnGroupNotKept(const std::string& replaced,
                              const std::string& reason) {
  words += ConvertedBut(replaced, "its group could not be kept (" + reason +
                                      "), so its group has no access to it");
}

int FinishRun(Console* console, const StandardStreams& streams,
              const RunEnd& end) {
  if (!end.words.empty()) {
    WriteText(streams.error, end.words);
  }
  switch (end.kind) {
    case RunEnd::Kind::Notice:
      return ShowNotice(console);
    case RunEnd::Kind::Stop:
      return ReportStop(console, streams.output, end.stop);
    case RunEnd::Kind::Complete:
      break;
  }
  return FinishWithStatus(console, kCompleteStatus);
}

int FinishWithStatus(Console* console, int status) {
  return console->BreakNoted() ? ActOnBreak(console) : status;
}

}  // namespace vunda
