#include "driver/failure_screen.h"

#include <string_view>

#include "driver/process_end.h"
#include "platform/console.h"
#include "platform/process.h"

namespace vunda {

namespace {

constexpr std::string_view kNotice[] = {
    "Chyba v modulu VUNDA (dodatek k SW KALMIR).\r\n",
    "\r\n",
    "Stisknete nejakou klavesu...\r\n",
};

}  // namespace

int ShowFailureScreen(Console* console) {
  // A break is acted on right after the text that reaches the screen.
  for (std::string_view line : kNotice) {
    console->Write(line);
    if (BreakNoted())
      return ActOnBreak(console);
  }
  if (!console->WaitForKey())
    return ActOnBreak(console);
  return EndProcess(console, kFailureStatus);
}

}  // namespace vunda
