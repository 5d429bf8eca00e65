// The process around a run: standard descriptors that the caller closed,
// signals that it chose to ignore, and help text with nowhere to go.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/child_process.h"
#include "tests/fifo_feed.h"
#include "tests/run_fixture.h"
#include "tests/support/listing.h"
#include "tests/support/poll_until.h"
#include "tests/support/scratch_dir.h"
#include "tests/temp_file_lock.h"

namespace vunda_test {
namespace {

using ProcessTest = RunInScratchDir;

// Standard descriptors that the caller closed are opened on the null
// device before anything else, so that no input or output file takes
// their place and a report or notice meant for them never lands in a file.
TEST_F(ProcessTest, ClosedStandardDescriptorsAreNotTakenByFiles) {
  FifoFeed feed(At("input.fifo"));
  Launch launch({"input.fifo", "out.lst"}, dir_.path());
  launch.closed_descriptors = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  ChildProcess child(launch);
  feed.Open();
  feed.Feed(kListing.substr(0, 40));
  PollUntil([&] { return Exists(At("out.lst")); }, 2000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int fd = 0; fd <= 2; ++fd) {
    const std::string link =
        "/proc/" + std::to_string(child.pid()) + "/fd/" + std::to_string(fd);
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(link, error), "/dev/null") << fd;
  }
  feed.Feed(kListing.substr(40));
  feed.Close();
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("out.lst")), kInterleaved);
}

// nohup, or a background job of a shell without job control, ignores
// these signals for the run; they stay ignored: the run completes, with no
// break acted on.
TEST_F(ProcessTest, SignalsTheCallerIgnoredStayIgnored) {
  WriteFile(At("a.lst"), kListing);
  TempFileLock lock(dir_.path());
  const std::vector<int> ignored = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
  Launch launch({"a.lst"}, dir_.path());
  launch.ignored_signals = ignored;
  ChildProcess child(launch);
  // It has set itself up once it waits for the temp file's lock.
  child.WaitUntilCatching(SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int signal_number : ignored)
    child.Signal(signal_number);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  lock.Release();
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
}

TEST_F(ProcessTest, HelpThatCannotBeWrittenFails) {
  for (const bool full_disk : {true, false}) {
    SCOPED_TRACE(full_disk ? "full disk" : "closed pipe");
    for (const std::string option : {"--help", "--version"}) {
      Launch launch({option}, dir_.path());
      if (full_disk)
        launch.stdout_path = "/dev/full";
      else
        launch.stdout_to_closed_pipe = true;
      EXPECT_EQ(RunVunda(launch).exit_status, 1) << option;
    }
  }
  EXPECT_EQ(RunVunda({{"--help"}, dir_.path()}).exit_status, 0);
}

// Memory does not grow with the input, so only a machine that cannot give
// a run its buffers runs out: a clear message and status 203, and the
// input as it was.
TEST_F(ProcessTest, RunningOutOfMemoryIsReportedAndKeepsTheInput) {
#ifdef VUNDA_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail here";
#endif
  WriteFile(At("a.lst"), kListing);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a.lst"},
        std::vector<std::string>{"a.lst", "b.lst"}}) {
    Launch launch(args, dir_.path());
    PreloadFaultShim(&launch, {"VUNDA_SHIM_MALLOC_LIMIT=100000"});
    const Outcome outcome = RunVunda(launch);
    EXPECT_EQ(outcome.exit_status, 203);
    EXPECT_EQ(outcome.err, "vunda: out of memory\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(ReadFile(At("a.lst")), kListing);
    EXPECT_FALSE(Exists(At("vunda.tmp"))) << "no empty temp file left";
  }
}

}  // namespace
}  // namespace vunda_test
