#include <cstdio>
#include <new>

#include "driver/run_driver.h"
#include "driver/run_end.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  vunda::PrepareProcess(vunda::kBreakStatus);
  try {
    vunda::TerminalConsole console;
    vunda::RealFileSystem files;
    return vunda::RunDriver({&console, &files, {stdout, stderr}})
        .Run(vunda::ProcessArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    // Memory no longer grows with the input, so this is a machine that
    // cannot give the run its few buffers. Files are left as they are; an
    // in-place run never replaced its input.
    std::fputs("vunda: out of memory\n", stderr);
    return vunda::kOutOfMemoryStatus;
  }
}
