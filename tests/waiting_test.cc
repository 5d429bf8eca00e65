// Who can make a run wait, and for how long: every file a run writes or
// replaces is locked with a writer's lock, which only a process that may
// write the file can hold, so a run waits for another run as long as it
// takes; a lock that any reader could hold stalls it ten seconds at most,
// and other kinds of lock (flock) not at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "tests/child_process.h"
#include "tests/fifo_feed.h"
#include "tests/run_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/listing.h"
#include "tests/support/run_lock.h"
#include "tests/support/scratch_dir.h"
#include "tests/temp_file_lock.h"

namespace vunda_test {
namespace {

using std::chrono::milliseconds;

using WaitingTest = RunInScratchDir;

// Run B writes x.lst from a pipe that pauses; run A, converting x.lst in
// place meanwhile, waits for B's lock on the file it replaces, then
// converts all of B's text. Neither run's text is lost in the other's.
TEST_F(WaitingTest, InPlaceRunWaitsForANamedRunIntoItsInput) {
  WriteFile(At("x.lst"), "");
  FifoFeed feed(At("in.fifo"));
  ChildProcess writer({{"in.fifo", "x.lst"}, dir_.path()});
  feed.Open();
  feed.Feed(LongListing("first", 10));
  ASSERT_TRUE(writer.WaitUntilHolding(At("x.lst")));
  ChildProcess in_place({{"x.lst"}, dir_.path()});
  ASSERT_TRUE(in_place.WaitUntilHolding(At("x.lst")));
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_TRUE(in_place.Running()) << "did not wait for the writer";
  feed.Feed(LongListing("second", 10));
  feed.Close();
  ExpectCompleteRun(writer.Wait());
  const Outcome outcome = in_place.Wait();
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.err, WaitingFor("x.lst"));
  EXPECT_EQ(ReadFile(At("x.lst")),
            LongListing("first", 10) + LongListing("second", 10));
}

struct HoldCase : NamedCase {
  bool as_nobody;  // whose input, of mode 0444, cannot be opened to write
  bool leases;     // the file system grants leases
  short lock;      // the lock the held input shows
};

class InputHoldTest : public WaitingTest,
                      public testing::WithParamInterface<HoldCase> {};

// While an in-place run works, its input is held: under a lease where the
// kernel grants one, which needs no lock; else with a writer's lock where
// the run may write the input, else with a reader's, which keeps writers
// out all the same.
TEST_P(InputHoldTest, InputIsHeldAsTheRunMay) {
  const HoldCase& c = GetParam();
  if (c.as_nobody && !CanRunAsNobody())
    GTEST_SKIP() << "needs root to run as another user";
  GiveToNobody(dir_.path());
  WriteFile(At("x.lst"), kListing);
  if (c.as_nobody) {
    GiveToNobody(At("x.lst"));
    chmod(At("x.lst").c_str(), 0444);
  }
  TempFileLock lock(dir_.path());
  Launch launch{{"x.lst"}, dir_.path()};
  launch.as_nobody = c.as_nobody;
  if (!c.leases)
    PreloadFaultShim(&launch, {"VUNDA_SHIM_LEASE_ERRNO=22"});
  ChildProcess child(launch);
  lock.WaitForRunOf(&child, At("x.lst"));
  EXPECT_EQ(LockOn(At("x.lst").c_str()), c.lock);
  lock.Release();
  const Outcome outcome = child.Wait();
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(ReadFile(At("x.lst")), kInterleaved);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, InputHoldTest,
    testing::Values(HoldCase{{"Leased"}, false, true, F_UNLCK},
                    HoldCase{{"WriterWithoutALease"}, false, false, F_WRLCK},
                    HoldCase{{"ReaderWithoutALease"}, true, false, F_RDLCK}),
    CaseName());

// Runs that convert one file from different working directories share no
// temp file, and a lease takes no lock: the one that moves first holds the
// file from its last checks to its rename, and the other, held up there,
// then finds its input replaced and leaves it as the first run made it.
// Never do both runs report a conversion of which one is lost.
TEST_F(WaitingTest, RunsFromTwoDirectoriesNeverBothReplaceTheInput) {
  ASSERT_EQ(mkdir(At("d1").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(At("d2").c_str(), 0755), 0);
  WriteFile(At("x.lst"), kListing);
  const ShimPause pause(At("pause"));
  Launch first{{"../x.lst"}, At("d1")};
  PreloadFaultShim(&first, {pause.Setting("VUNDA_SHIM_PAUSE_BEFORE_RENAME")});
  ChildProcess first_run(first);
  ASSERT_TRUE(pause.Reached());
  ChildProcess second_run({{"../x.lst", "/err"}, At("d2")});
  ASSERT_TRUE(second_run.WaitUntilHolding(At("d2/vunda.tmp")));
  std::this_thread::sleep_for(milliseconds(200));
  pause.Go();
  ExpectCompleteRun(first_run.Wait());
  ExpectNotice(second_run.Wait(),
               CannotReplace("../x.lst", kChangedDuringTheRun));
  EXPECT_EQ(ReadFile(At("x.lst")), kInterleaved);
  EXPECT_FALSE(Exists(At("d2/vunda.tmp")));
}

// Without a lease the input is locked through a second opening, for
// writing; the name may lead to another file by then, and the lock is
// taken on the file that was read (kept.lst names it here), never on the
// one the name now reaches.
TEST_F(WaitingTest, InputsLockIsOnTheFileRead) {
  WriteFile(At("x.lst"), kListing);
  ASSERT_EQ(link(At("x.lst").c_str(), At("kept.lst").c_str()), 0);
  WriteFile(At("other.lst"), "another file\r\n");
  const ShimPause pause(At("pause"));
  Launch launch{{"x.lst"}, dir_.path()};
  PreloadFaultShim(&launch,
                   {"VUNDA_SHIM_LEASE_ERRNO=22",
                    "VUNDA_SHIM_SWAP_BEFORE_WRITE_OPEN=" + At("other.lst"),
                    pause.Setting("VUNDA_SHIM_PAUSE_AFTER_FLUSH")});
  ChildProcess child(launch);
  ASSERT_TRUE(pause.Reached());
  EXPECT_EQ(LockOn(At("x.lst").c_str()), F_UNLCK)
      << "the file the name now reaches is locked";
  EXPECT_NE(LockOn(At("kept.lst").c_str()), F_UNLCK)
      << "the file read is not locked";
  pause.Go();
  ExpectNotice(child.Wait(), CannotReplace("x.lst", kChangedDuringTheRun));
  EXPECT_EQ(ReadFile(At("x.lst")), "another file\r\n");
}

struct ForeignLockCase : NamedCase {
  std::vector<std::string> args;
  std::string locked;  // the file another program holds locked
};

class ForeignLockTest : public WaitingTest,
                        public testing::WithParamInterface<ForeignLockCase> {};

// A reader's flock, which any user who can read the file may hold, is no
// lock of a run's and stalls neither a named output nor an older temp
// file.
TEST_P(ForeignLockTest, ReadersFlockStallsNoRun) {
  const ForeignLockCase& c = GetParam();
  WriteFile(At("a.lst"), kListing);
  WriteFile(At(c.locked), "locked by a reader\r\n");
  const int reader = open(At(c.locked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(reader, LOCK_SH), 0);
  ExpectCompleteRun(Run(c.args));
  EXPECT_EQ(ReadFile(At(c.args.back())), kInterleaved);
  close(reader);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ForeignLockTest,
    testing::Values(
        ForeignLockCase{{"NamedOutput"}, {"a.lst", "out.lst"}, "out.lst"},
        ForeignLockCase{{"OlderTempFile"}, {"a.lst"}, "vunda.tmp"}),
    CaseName());

// The flock that keeps in-place runs of one file from replacing it at
// once is held for a check and a rename only: one held longer is some
// reader's, waited for (and said after a second) while it lasts, ten
// seconds at most.
TEST_F(WaitingTest, ReadersFlockOnTheInputHoldsItsReplacementUpAWhile) {
  WriteFile(At("a.lst"), kListing);
  const int reader = open(At("a.lst").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(reader, LOCK_SH), 0);
  ChildProcess child({{"a.lst"}, dir_.path()});
  std::this_thread::sleep_for(milliseconds(2000));
  EXPECT_TRUE(child.Running()) << "did not wait for the flock";
  close(reader);
  const Outcome outcome = child.Wait();
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.err,
            "vunda: waiting for another program to let go of 'a.lst'\n");
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
}

// Runs lock with open-file-description locks; a lock of a process (F_SETLK,
// as office programs and databases take them) is another program's, which
// holds the file open for writing: the notice within about a second, not
// a wait for as long as that program runs.
TEST_F(WaitingTest, ProcessLockIsAnotherProgramsNotARuns) {
  const struct {
    std::vector<std::string> args;
    std::string locked;
    std::string reason;
  } cases[] = {
      {{"a.lst", "out.lst"},
       "out.lst",
       CannotCreateOutput("out.lst", "it is held open by another program")},
      {{"a.lst"},
       "a.lst",
       NotInPlace("a.lst", "it is open for writing by another program")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locked);
    WriteFile(At("a.lst"), kListing);
    WriteFile(At("out.lst"), "another program's\r\n");
    const int program = open(At(c.locked).c_str(), O_RDWR | O_CLOEXEC);
    struct flock whole = WholeFile(F_WRLCK);
    ASSERT_EQ(fcntl(program, F_SETLK, &whole), 0);
    const auto started = std::chrono::steady_clock::now();
    ExpectNotice(Run(c.args), c.reason);
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(5));
    EXPECT_EQ(ReadFile(At("a.lst")), kListing);
    EXPECT_EQ(ReadFile(At("out.lst")), "another program's\r\n");
    close(program);
  }
}

// A reader's lock of the kind runs take may be another run's (one that
// cannot write its input holds one) or any reader's: the run waits about
// ten seconds, saying so after one, then gives the notice with the file
// untouched.
TEST_F(WaitingTest, ReadersLockIsWaitedForTenSecondsAtMost) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("out.lst"), "read by another program\r\n");
  const int reader = open(At("out.lst").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(LockWholeFile(reader, false));
  const auto started = std::chrono::steady_clock::now();
  const Outcome outcome = Run({"a.lst", "out.lst"});
  EXPECT_GE(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(9));
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(
      outcome.err,
      "vunda: waiting for another program to let go of 'out.lst'\n" +
          CannotCreateOutput("out.lst", "it is locked by another program") +
          kNotice);
  EXPECT_EQ(ReadFile(At("out.lst")), "read by another program\r\n");
  close(reader);
}

// The output another run fills while this one waits for its lock is
// emptied once the lock is held, before this run's text is written: none
// of the other run's text is left behind it. The waiting line shows a
// name that could drive the terminal escaped.
TEST_F(WaitingTest, OutputFilledWhileWaitingIsEmptiedFirst) {
  WriteFile(At("a.lst"), kListing);
  const std::string output = "o\x1b[2J.lst";
  WriteFile(At(output), "");
  const int other_run = open(At(output).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(LockWholeFile(other_run, true));
  ChildProcess child({{"a.lst", output}, dir_.path()});
  // Until vunda starts, the child still has this test's own handle on the
  // output; the run opens its input first.
  ASSERT_TRUE(child.WaitUntilHolding(At("a.lst")));
  ASSERT_TRUE(child.WaitUntilHolding(At(output)));
  const std::string others_text(3 * kInterleaved.size(), 'x');
  ASSERT_EQ(write(other_run, others_text.data(), others_text.size()),
            static_cast<ssize_t>(others_text.size()));
  std::this_thread::sleep_for(milliseconds(1500));
  close(other_run);
  const Outcome outcome = child.Wait();
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.err,
            "vunda: waiting for another run to finish with $'o\\e[2J.lst'\n");
  EXPECT_EQ(ReadFile(At(output)), kInterleaved);
}

// A run holds its temp file only while it writes it, so a held temp file
// is waited for while it grows or its change time moves, saying so after a
// second; ten seconds after its last progress the holder is no working
// run, and the notice says so, the input untouched.
TEST_F(WaitingTest, HeldTempFileIsWaitedForWhileItShowsProgress) {
  WriteFile(At("a.lst"), kListing);
  TempFileLock lock(dir_.path(), "held");
  ChildProcess child({{"a.lst"}, dir_.path()});
  lock.WaitForRunOf(&child, At("a.lst"));
  const auto progress_ends =
      std::chrono::steady_clock::now() + std::chrono::seconds(12);
  while (std::chrono::steady_clock::now() < progress_ends) {
    std::this_thread::sleep_for(milliseconds(500));
    lock.Grow();
  }
  EXPECT_TRUE(child.Running()) << "gave up on a holder that made progress";
  const auto stopped = std::chrono::steady_clock::now();
  const Outcome outcome = child.Wait();
  EXPECT_GE(std::chrono::steady_clock::now() - stopped,
            std::chrono::seconds(8));
  EXPECT_EQ(
      outcome.err,
      WaitingFor("vunda.tmp") +
          CannotCreateTemp(RealPath(dir_.path()),
                           "it is held by a program that makes no progress") +
          kNotice);
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
}

// Another run that replaces the input while this one waits for it: this
// run stops as soon as its wait ends, before it converts anything, and the
// input keeps the other run's conversion (converting it again would join
// its pairs back).
TEST_F(WaitingTest, RunThatWaitedForAnotherLeavesWhatThatRunMade) {
  WriteFile(At("a.lst"), kListing);
  const ShimPause pause(At("pause"));
  Launch first{{"a.lst"}, dir_.path()};
  PreloadFaultShim(&first, {pause.Setting("VUNDA_SHIM_PAUSE_AFTER_FLUSH")});
  ChildProcess first_run(first);
  ASSERT_TRUE(pause.Reached());
  ChildProcess second_run({{"a.lst"}, dir_.path()});
  ASSERT_TRUE(second_run.WaitUntilHolding(At("vunda.tmp")));
  pause.Go();
  ExpectCompleteRun(first_run.Wait());
  ExpectNotice(second_run.Wait(), NotInPlace("a.lst", kReplacedWhileWaiting));
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

// A run as root gives its temp file the input's owner before the rename;
// another root run in the same directory waits for it all the same.
TEST_F(WaitingTest, TempFileOfAnotherOwnerIsWaitedFor) {
  if (geteuid() != 0)
    GTEST_SKIP() << "giving a file to another user needs root";
  WriteFile(At("a.lst"), kListing);
  TempFileLock lock(dir_.path(), "another run's text, given to its owner");
  ASSERT_EQ(chown(At("vunda.tmp").c_str(), 4321, 4321), 0);
  ChildProcess child({{"a.lst"}, dir_.path()});
  lock.ExpectWaiting(&child, At("a.lst"));
  lock.Release();
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
}

// A run's temp file may already have its input's mode 0400 when another
// run of the same user finds it, which can then open it for reading only:
// it still waits for the lock before it removes the file.
TEST_F(WaitingTest, TempFileThatCanOnlyBeReadIsWaitedFor) {
  if (!CanRunAsNobody())
    GTEST_SKIP() << "needs root to run as another user";
  GiveToNobody(dir_.path());
  WriteFile(At("a.lst"), kListing);
  GiveToNobody(At("a.lst"));
  TempFileLock lock(dir_.path(), "another run's text");
  GiveToNobody(At("vunda.tmp"));
  chmod(At("vunda.tmp").c_str(), 0400);
  Launch launch{{"a.lst"}, dir_.path()};
  launch.as_nobody = true;
  ChildProcess child(launch);
  lock.ExpectWaiting(&child, At("a.lst"));
  lock.Release();
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
}

}  // namespace
}  // namespace vunda_test
