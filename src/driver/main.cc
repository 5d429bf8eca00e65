#include <cstdio>

#include "driver/run_driver.h"
#include "driver/run_end.h"
#include "platform/console.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  vunda::PrepareProcess(vunda::kBreakStatus);
  vunda::TerminalConsole console;
  vunda::RealFileSystem files;
  return vunda::RunDriver(&console, &files, stdout)
      .Run(vunda::ProcessArguments(argc, argv));
}
