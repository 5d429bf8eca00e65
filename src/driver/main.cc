#include <cstdio>
#include <memory>
#include <new>

#include "driver/run_driver.h"
#include "driver/run_end.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/worker.h"

int main(int argc, char** argv) {
  vunda::PrepareProcess(vunda::kBreakStatus);
  try {
    vunda::TerminalConsole console;
    vunda::RealFileSystem files;
    const std::unique_ptr<vunda::Worker> writer_thread = vunda::MakeWorker();
    return vunda::RunDriver({&console,
                             &files,
                             {stdout, stderr},
                             writer_thread.get(),
                             vunda::kSmallestInputWrittenBehind})
        .Run(vunda::ProcessArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    // Memory no longer grows with the input, so this is a machine that
    // cannot give the run its few buffers. Files are left as they are; an
    // in-place run never replaced its input.
    vunda::WriteText(stderr, "vunda: out of memory\n");
    return vunda::kOutOfMemoryStatus;
  }
}
