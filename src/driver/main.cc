#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  vunda::InstallSignalHandlers();
  vunda::TerminalConsole console;
  vunda::RealFileSystem files;
  const std::vector<std::string> args(argv + 1, argv + argc);
  return vunda::RunDriver(&console, &files, stdout).Run(args);
}
