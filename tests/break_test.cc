// The break keys while a run works, with no terminal: the quit key is acted
// on once the run is complete, the interrupt ends the run at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/child_process.h"
#include "tests/fifo_feed.h"
#include "tests/support/listing.h"
#include "tests/support/poll_until.h"
#include "tests/support/scratch_dir.h"
#include "tests/temp_file_lock.h"

namespace vunda_test {
namespace {

class BreakTest : public testing::Test {
 protected:
  BreakTest() : feed_(dir_ / "input.fifo") {}

  // Starts a run reading the pipe, feeds it the listing's first half and
  // waits until the run has written its first unit (the first half
  // holds the wide record, whose split fills a unit): it is then in its
  // loop, waiting for the rest of the input.
  std::unique_ptr<ChildProcess> StartHalfFedRun() {
    auto child = std::make_unique<ChildProcess>(
        Launch{{"input.fifo", "out.lst"}, dir_.path(), std::nullopt});
    feed_.Open();
    feed_.Feed(kListing.substr(0, kListing.size() / 2));
    PollUntil([&] { return ReadFile(dir_ / "out.lst").size() >= kWriteUnit; },
              2000);
    return child;
  }

  ScratchDir dir_;
  FifoFeed feed_;
};

TEST_F(BreakTest, QuitKeyLetsTheRunCompleteThenEnds255) {
  auto child = StartHalfFedRun();
  child->Signal(SIGQUIT);
  feed_.Feed(kListing.substr(kListing.size() / 2));
  feed_.Close();
  const Outcome outcome = child->Wait();
  EXPECT_EQ(outcome.exit_status, 255);
  EXPECT_EQ(outcome.err, "^C\r\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(ReadFile(dir_ / "out.lst"), kInterleaved);
}

TEST_F(BreakTest, InterruptEndsTheRunAtOnceWith255) {
  auto child = StartHalfFedRun();
  child->Signal(SIGINT);
  const Outcome outcome = child->Wait();
  feed_.Close();
  EXPECT_EQ(outcome.exit_status, 255);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "");
  // Left as it was at that moment: one unit written, the rest never.
  EXPECT_EQ(ReadFile(dir_ / "out.lst"), kInterleaved.substr(0, kWriteUnit));
}

// Ctrl-C during an in-place run ends it at once and leaves the input as
// it was; the text written so far waits in vunda.tmp, private, and the
// next run in that directory removes it and converts the input.
TEST(InPlaceBreakTest, InterruptLeavesTheInputAndTheNextRunTakesOver) {
  ScratchDir dir;
  WriteFile(dir / "a.lst", kListing);
  const ShimPause pause(dir / "pause");
  Launch launch{{"a.lst"}, dir.path()};
  PreloadFaultShim(&launch, {pause.Setting("VUNDA_SHIM_PAUSE_AFTER_FLUSH")});
  ChildProcess run(launch);
  ASSERT_TRUE(pause.Reached());
  run.Signal(SIGINT);
  const Outcome interrupted = run.Wait();
  EXPECT_EQ(interrupted.exit_status, 255);
  EXPECT_EQ(interrupted.err, "");
  EXPECT_EQ(ReadFile(dir / "a.lst"), kListing);
  EXPECT_TRUE(Exists(dir / "vunda.tmp"));
  EXPECT_EQ(StatOf(dir / "vunda.tmp").st_mode & 07777, 0600u);
  const Outcome next = RunVunda({{"a.lst"}, dir.path()});
  EXPECT_EQ(next.exit_status, 0);
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(ReadFile(dir / "a.lst"), kInterleaved);
  EXPECT_FALSE(Exists(dir / "vunda.tmp"));
}

// A break noted before the notice is acted on right after its first line.
TEST_F(BreakTest, BreakBeforeTheNoticeEndsItAfterTheFirstLine) {
  ChildProcess child(
      {{"input.fifo", "none/out.lst"}, dir_.path(), std::nullopt});
  child.WaitUntilCatching(SIGQUIT);
  child.Signal(SIGQUIT);
  feed_.Open();
  feed_.Close();
  const Outcome outcome = child.Wait();
  EXPECT_EQ(outcome.exit_status, 255);
  EXPECT_EQ(outcome.err,
            CannotCreateOutput("none/out.lst", "No such file or directory") +
                kNotice.substr(0, kNotice.find('\n') + 1) + "^C\r\n");
}

// A break noted before the I/O stop replaces its report.
TEST_F(BreakTest, BreakBeforeTheIoStopReplacesItsReport) {
  ChildProcess child({{"input.fifo", "/dev/full"}, dir_.path(), std::nullopt});
  child.WaitUntilCatching(SIGQUIT);
  child.Signal(SIGQUIT);
  feed_.Open();
  feed_.Feed(kListing);
  feed_.Close();
  const Outcome outcome = child.Wait();
  EXPECT_EQ(outcome.exit_status, 255);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "^C\r\n");
}

// The break lands while an in-place run waits for the temp file's lock,
// which the test holds: the run still converts and replaces its input,
// then shows ^C and ends with 255.
TEST_F(BreakTest, QuitKeyDuringAnInPlaceRunStillReplacesTheInput) {
  WriteFile(dir_ / "a.lst", kListing);
  TempFileLock lock(dir_.path());
  ChildProcess child({{"a.lst"}, dir_.path()});
  child.WaitUntilCatching(SIGQUIT);
  child.Signal(SIGQUIT);
  lock.Release();
  const Outcome outcome = child.Wait();
  EXPECT_EQ(outcome.exit_status, 255);
  EXPECT_EQ(outcome.err, "^C\r\n");
  EXPECT_EQ(ReadFile(dir_ / "a.lst"), kInterleaved);
  EXPECT_FALSE(Exists(dir_ / "vunda.tmp"));
}

}  // namespace
}  // namespace vunda_test
