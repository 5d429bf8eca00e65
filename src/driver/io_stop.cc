/*
 * Turns a failed read, write or close into a one-line report and an exit status, unless a noted
 * break takes the place of both.
 */
#include "driver/io_stop.h"

#include <cstdio>

#include "driver/process_end.h"
#include "platform/process.h"

namespace vunda {

std::string IoStopReport(const IoStop& stop) {
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n",
                stop.failure.code,
                static_cast<unsigned>(stop.failure.operation),
                static_cast<unsigned>(stop.line_number & 0xffff));
  return report;
}

int StopOnIo(Console* console, std::FILE* standard_output, const IoStop& stop) {
  if (BreakNoted())
    return ActOnBreak(console);
  const std::string report = IoStopReport(stop);
  std::fwrite(report.data(), 1, report.size(), standard_output);
  std::fflush(standard_output);
  return stop.failure.code;
}

}  // namespace vunda
