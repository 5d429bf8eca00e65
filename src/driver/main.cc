#include <cstdio>

#include "driver/run_driver.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  vunda::PrepareProcess();
  vunda::TerminalConsole console;
  vunda::RealFileSystem files;
  return vunda::RunDriver(&console, &files, stdout)
      .Run(vunda::ProcessArguments(argc, argv));
}
