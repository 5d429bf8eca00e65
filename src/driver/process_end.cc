/*
 * Settles the exit status, a noted break overriding the caller's.
 */
#include "driver/process_end.h"

#include "platform/console.h"
#include "platform/process.h"

namespace vunda {

// Does not check for a break itself; callers do that first.
int ActOnBreak(Console* console) {
  console->DiscardTypedAhead();
  console->Write("^C\r\n");
  return kBreakStatus;
}

int EndProcess(Console* console, int status) {
  return BreakNoted() ? ActOnBreak(console) : status;
}

}  // namespace vunda
