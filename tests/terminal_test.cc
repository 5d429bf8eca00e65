// The failure notice at a real terminal: where it goes, the key wait, and
// the break key during the wait.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <thread>

#include "tests/child_process.h"
#include "tests/pty_session.h"
#include "tests/support/case_name.h"
#include "tests/support/listing.h"
#include "tests/support/poll_until.h"
#include "tests/support/run_lock.h"
#include "tests/support/scratch_dir.h"
#include "tests/temp_file_lock.h"

namespace vunda_test {
namespace {

using std::chrono::milliseconds;

// What reaches the terminal for the failing run: the reason on standard
// error, then the notice itself.
const std::string kFailingRunScreen =
    CannotOpenInput("missing.lst", "No such file or directory") + kNotice;

class TerminalTest : public testing::Test {
 protected:
  // Starts vunda with an input that does not exist, so the notice follows.
  std::unique_ptr<PtySession> StartFailingRun(
      const std::string& stdout_path = "") {
    return std::make_unique<PtySession>(
        std::vector<std::string>{VundaBinary(), "missing.lst"}, dir_.path(),
        stdout_path);
  }

  ScratchDir dir_;
};

TEST_F(TerminalTest, NoticeWaitsForAKeyAndShowsExactBytes) {
  auto session = StartFailingRun();
  ASSERT_TRUE(session->WaitFor(kNotice)) << session->screen();
  ASSERT_TRUE(session->WaitForKeyMode());
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(session->Running()) << "ended without a key";
  session->Type("x");
  EXPECT_EQ(session->Wait(), 1);
  EXPECT_EQ(session->screen(), kFailingRunScreen) << "the key is not echoed";
  EXPECT_TRUE(session->InCookedMode()) << "the terminal is put back";
}

TEST_F(TerminalTest, CtrlCIsAnOrdinaryKeyDuringTheWait) {
  auto session = StartFailingRun();
  ASSERT_TRUE(session->WaitFor(kNotice));
  ASSERT_TRUE(session->WaitForKeyMode());
  session->Type("\x03");
  EXPECT_EQ(session->Wait(), 1);
  EXPECT_EQ(session->screen(), kFailingRunScreen);
}

TEST_F(TerminalTest, QuitKeyDuringTheWaitShowsCaretCAndEnds255) {
  auto session = StartFailingRun();
  ASSERT_TRUE(session->WaitFor(kNotice));
  ASSERT_TRUE(session->WaitForKeyMode());
  session->Type("\x1c");  // Ctrl-\, the quit key standing for Ctrl-Break
  EXPECT_EQ(session->Wait(), 255);
  EXPECT_EQ(session->screen(), kFailingRunScreen + "^C\r\n");
}

TEST_F(TerminalTest, RedirectedStandardOutputStaysEmpty) {
  const std::string out = dir_ / "out.txt";
  auto session = StartFailingRun(out);
  ASSERT_TRUE(session->WaitFor(kNotice));
  ASSERT_TRUE(session->WaitForKeyMode());
  session->Type("x");
  EXPECT_EQ(session->Wait(), 1);
  EXPECT_EQ(ReadFile(out), "");
}

// A key typed while the run still works ends the wait at once. The run is
// held at opening its input, a named pipe, until the key is typed.
TEST_F(TerminalTest, KeyTypedAheadEndsTheWait) {
  const std::string fifo = dir_ / "input.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PtySession session({VundaBinary(), "input.fifo", "none/out.lst"},
                     dir_.path());
  session.Type("k");
  ASSERT_TRUE(session.WaitFor("k")) << "typed while the run works: echoed";
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  close(writer);
  EXPECT_EQ(session.Wait(), 1);
  EXPECT_EQ(
      session.screen(),
      "k" + CannotCreateOutput("none/out.lst", "No such file or directory") +
          kNotice);
}

// A function key sends several bytes; all of them end the one wait, and
// none is left for the program that reads the terminal next.
TEST_F(TerminalTest, MultiByteKeyLeavesNothingBehind) {
  PtySession session(
      {"/bin/sh", "-c",
       "\"$0\" missing.lst; echo \"status=$?\"; IFS= read -r rest; "
       "echo \"rest=[$rest]\"",
       VundaBinary()},
      dir_.path());
  ASSERT_TRUE(session.WaitFor(kNotice));
  ASSERT_TRUE(session.WaitForKeyMode());
  session.Type("\x1b[15~");  // F5
  ASSERT_TRUE(session.WaitFor("status=1")) << session.screen();
  session.Type("\n");
  EXPECT_TRUE(session.WaitFor("rest=[]")) << session.screen();
  session.Wait();
}

// Keys typed before a break is acted on are dropped with it, so the shell
// does not read them as its next command. The run is held at the temp
// file's lock, which the test holds, while the keys are typed.
TEST_F(TerminalTest, KeysTypedBeforeABreakAreDiscarded) {
  WriteFile(dir_ / "a.lst", kListing);
  TempFileLock lock(dir_.path());
  // The shell catches the quit key, so that only the run acts on it.
  PtySession session({"/bin/sh", "-c",
                      "trap : QUIT; \"$0\" a.lst; echo \"status=$?\"; "
                      "IFS= read -r rest; echo \"rest=[$rest]\"",
                      VundaBinary()},
                     dir_.path());
  // The run has taken over the quit key before it opens its input.
  ASSERT_GT(WaitForHolderOf(dir_ / "a.lst"), 0);
  session.Type("\x1c");
  session.Type("typed ahead");
  ASSERT_TRUE(session.WaitFor("typed ahead"));
  lock.Release();
  ASSERT_TRUE(session.WaitFor("^C\r\nstatus=255")) << session.screen();
  session.Type("\n");
  EXPECT_TRUE(session.WaitFor("rest=[]")) << session.screen();
  session.Wait();
  EXPECT_EQ(ReadFile(dir_ / "a.lst"), kInterleaved);
}

// Stopped from outside during the key wait and continued, the run puts
// the terminal back into key mode: no echo, no Enter needed. A shell would
// have given the terminal its own settings meanwhile; the test does that
// itself while the run is stopped.
TEST_F(TerminalTest, KeyWaitSurvivesAStopAndContinue) {
  auto session = StartFailingRun();
  ASSERT_TRUE(session->WaitFor(kNotice));
  ASSERT_TRUE(session->WaitForKeyMode());
  session->Stop();
  session->RestoreCookedMode();
  session->Continue();
  ASSERT_TRUE(session->WaitForKeyMode(std::chrono::seconds(5)));
  session->Type("x");
  EXPECT_EQ(session->Wait(), 1);
  EXPECT_EQ(session->screen(), kFailingRunScreen) << "the key is not echoed";
}

// A script at a terminal that must not stop at the notice runs vunda
// through setsid -w: without the terminal, the notice goes to standard
// error and nothing waits.
TEST_F(TerminalTest, SetsidRunsWithoutTheKeyWait) {
  PtySession session({"/usr/bin/setsid", "-w", VundaBinary(), "missing.lst"},
                     dir_.path());
  EXPECT_EQ(session.Wait(), 1);
  EXPECT_EQ(session.screen(), kFailingRunScreen);
}

// A terminal as input ends at its first end of file (Ctrl-D on an empty
// line), and is never read again: a second Ctrl-D is not needed, nor
// would text typed after the end belong to this run.
TEST_F(TerminalTest, TerminalInputEndsAtItsFirstEnd) {
  PtySession session({VundaBinary(), "/dev/tty", "out.lst"}, dir_.path());
  session.Type("AB\x04");  // "AB" without a line end, then the end
  session.Type("\x04");
  const bool ended = PollUntil([&] { return !session.Running(); }, 1000);
  EXPECT_TRUE(ended) << "still reading after the end";
  if (!ended)
    session.Type("\x04");
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(ReadFile(dir_ / "out.lst"), "AB\r\n");
}

// Signals whose default action ends the process, but for those the run
// acts on itself: the break keys, and the two it ignores so that a failed
// write reports instead.
std::vector<int> EndingSignals() {
  const int not_ending[] = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU,
                            SIGCONT, SIGCHLD, SIGURG,  SIGWINCH};
  const int acted_on[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
#ifdef VUNDA_SANITIZED
  // The sanitizers' runtime handles these itself and reports them.
  const int sanitizers_own[] = {SIGSEGV, SIGBUS, SIGFPE};
#else
  const int sanitizers_own[] = {0};
#endif
  std::vector<int> signals;
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    if (signal_number > SIGSYS && signal_number < SIGRTMIN)
      continue;  // reserved by the C library
    const auto listed = [&](const auto& list) {
      return std::count(std::begin(list), std::end(list), signal_number) > 0;
    };
    if (!listed(not_ending) && !listed(acted_on) && !listed(sanitizers_own))
      signals.push_back(signal_number);
  }
  return signals;
}

// Any signal whose default action ends the process, arriving during the
// key wait: the terminal gets its settings back, and the process still
// ends by that signal, as its caller expects.
TEST_F(TerminalTest, TerminalIsRestoredWhenASignalEndsTheKeyWait) {
  for (int signal_number : EndingSignals()) {
    SCOPED_TRACE(strsignal(signal_number));
    auto session = StartFailingRun();
    ASSERT_TRUE(session->WaitFor(kNotice));
    ASSERT_TRUE(session->WaitForKeyMode());
    session->Signal(signal_number);
    EXPECT_EQ(session->Wait(), -1);
    EXPECT_EQ(session->end_signal(), signal_number);
    EXPECT_TRUE(session->InCookedMode());
  }
}

// `argv` run with the fault shim preloaded under `settings`.
std::vector<std::string> WithShim(std::vector<std::string> settings,
                                  const std::vector<std::string>& argv) {
  settings.insert(settings.begin(), "/usr/bin/env");
  settings.push_back(std::string("LD_PRELOAD=") + VUNDA_FAULT_SHIM);
  settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  settings.insert(settings.end(), argv.begin(), argv.end());
  return settings;
}

struct HeldNoticeCase : NamedCase {
  bool leased;  // the run held its input under a lease, not a lock
  int signal;   // ends the key wait; 0: a key does
  int status;   // the exit status; -1: the signal ended the run
};

class HeldNoticeTest : public TerminalTest,
                       public testing::WithParamInterface<HeldNoticeCase> {};

// An in-place run that fails at its rename (the input lies on another
// file system) gives up its input's hold and its temp file's lock before
// the notice waits for its key, so that no other run waits for that key.
// Whatever held them, the key wait then ends as any key wait: by a key, by
// a signal that ends the process with the terminal put back (SIGIO, which
// the lease had taken over), or by an interrupt, which the move no longer
// holds back.
TEST_P(HeldNoticeTest, NothingIsHeldWhileTheNoticeWaits) {
  const HeldNoticeCase& c = GetParam();
  ScratchDir other("/dev/shm");
  if (OnOneFileSystem(other.path(), dir_.path()))
    GTEST_SKIP() << "/dev/shm is on the working directory's file system";
  WriteFile(other / "a.lst", kListing);
  std::vector<std::string> settings;
  if (!c.leased)
    settings.push_back("VUNDA_SHIM_LEASE_ERRNO=22");
  PtySession session(WithShim(settings, {VundaBinary(), other / "a.lst"}),
                     dir_.path());
  ASSERT_TRUE(session.WaitFor(kNotice));
  ASSERT_TRUE(session.WaitForKeyMode());
  ASSERT_TRUE(Exists(dir_ / "vunda.tmp"))
      << "the converted text stays in vunda.tmp";
  EXPECT_TRUE(Unlocked((dir_ / "vunda.tmp").c_str())) << "temp still locked";
  EXPECT_TRUE(Unlocked((other / "a.lst").c_str())) << "input still locked";
  if (c.signal)
    session.Signal(c.signal);
  else
    session.Type("x");
  EXPECT_EQ(session.Wait(), c.status);
  EXPECT_EQ(session.end_signal(), c.status == -1 ? c.signal : 0);
  EXPECT_TRUE(session.InCookedMode());
  EXPECT_EQ(ReadFile(other / "a.lst"), kListing);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HeldNoticeTest,
    testing::Values(HeldNoticeCase{{"LockedThenAKey"}, false, 0, 1},
                    HeldNoticeCase{{"LeasedThenSigio"}, true, SIGIO, -1},
                    HeldNoticeCase{
                        {"LockedThenAnInterrupt"}, false, SIGINT, 255}),
    CaseName());

}  // namespace
}  // namespace vunda_test
