// What an in-place run promises: the text replaces its target in one
// durable rename with the target's attributes, through a temp file that is
// this run's alone, and an input that cannot be replaced is refused before
// anything is written or waited for.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "tests/child_process.h"
#include "tests/fifo_feed.h"
#include "tests/run_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/listing.h"
#include "tests/support/poll_until.h"
#include "tests/support/posix_acl.h"
#include "tests/support/scratch_dir.h"
#include "tests/temp_file_lock.h"

namespace vunda_test {
namespace {

using std::chrono::milliseconds;

using InPlaceRunTest = RunInScratchDir;

// Makes `dir`/a.lst in the scratch directory, holding the listing, with
// both and the scratch directory the user nobody's, and `dir` at `mode`.
void MakeNobodysListing(const ScratchDir& scratch, const std::string& dir,
                        mode_t mode) {
  const std::string folder = scratch / dir, listing = folder + "/a.lst";
  GiveToNobody(scratch.path());
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  WriteFile(listing, kListing);
  GiveToNobody(folder);
  GiveToNobody(listing);
  chmod(folder.c_str(), mode);
}

// Runs vunda with the fault shim preloaded under `settings`.
Outcome RunWithShim(std::vector<std::string> args, const std::string& cwd,
                    const std::vector<std::string>& settings) {
  Launch launch(std::move(args), cwd);
  PreloadFaultShim(&launch, settings);
  return RunVunda(launch);
}

TEST_F(InPlaceRunTest, ReplacementKeepsPermissionsAndOwner) {
  WriteFile(At("a.lst"), kListing);
  chmod(At("a.lst").c_str(), 0640);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(At("a.lst").c_str(), 4321, 8765), 0);
  }
  ExpectCompleteRun(Run({"a.lst"}));
  const struct stat st = StatOf(At("a.lst"));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
}

// Exit status 0 means the replacement survives a power cut: the text is on
// disk before the rename, and the rename is on disk before the run ends.
TEST_F(InPlaceRunTest, TextIsFlushedBeforeTheRenameAndTheDirectoryAfter) {
  ASSERT_EQ(mkdir(At("sub").c_str(), 0755), 0);
  char real[PATH_MAX];
  ASSERT_NE(realpath(dir_.path().c_str(), real), nullptr);
  const std::string dir = real;
  for (const std::string input : {"a.lst", "sub/a.lst"}) {
    SCOPED_TRACE(input);
    WriteFile(At(input), kListing);
    const std::string log = At("calls.log");
    std::remove(log.c_str());
    ExpectCompleteRun(
        RunWithShim({input}, dir_.path(), {"VUNDA_SHIM_LOG=" + log}));
    const std::string replaced_dir = input == "a.lst" ? dir : dir + "/sub";
    EXPECT_EQ(Lines(ReadFile(log)),
              (std::vector<std::string>{"fsync " + dir + "/vunda.tmp",
                                        "rename vunda.tmp " + input,
                                        "fsync " + replaced_dir}));
    EXPECT_EQ(ReadFile(At(input)), kInterleaved);
  }
}

// The rename cannot cross file systems: the input stays as it was, never
// deleted, and the converted text waits in the temp file, private.
TEST_F(InPlaceRunTest, FailedRenameLeavesInputAndTextInTempFile) {
  ScratchDir other("/dev/shm");
  if (OnOneFileSystem(other.path(), dir_.path()))
    GTEST_SKIP() << "/dev/shm is on the working directory's file system";
  const std::string input = other / "a.lst";
  WriteFile(input, kListing);
  chmod(input.c_str(), 0644);
  ExpectNotice(Run({input}),
               CannotReplace(input, OnAnotherFileSystem(RealPath(dir_.path()),
                                                        other.path())));
  EXPECT_EQ(ReadFile(input), kListing);
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kInterleaved);
  EXPECT_EQ(StatOf(At("vunda.tmp")).st_mode & 07777, 0600u);
}

// The advice of a rename that cannot cross file systems works where it is
// given: the input's own directory where that directory lies on the
// input's file system, the root directory included; a named output where
// the name is a link in another file system's directory (/dev/stdin), in
// which a run as root would replace the link itself. The input stays as
// it was either way. The working directory must lie apart from both file
// systems: on /dev's, the rename would replace the link /dev/stdin.
TEST_F(InPlaceRunTest, FailedRenameAdvisesWhatWorksThere) {
  ScratchDir elsewhere("/dev/shm");
  if (OnOneFileSystem(elsewhere.path(), "/") ||
      OnOneFileSystem(elsewhere.path(), "/dev"))
    GTEST_SKIP() << "/dev/shm is no file system of its own";
  WriteFile(At("a.lst"), kListing);
  Launch from_stdin{{"/dev/stdin"}, elsewhere.path()};
  from_stdin.stdin_path = At("a.lst");
  ExpectNotice(RunVunda(from_stdin),
               CannotReplace("/dev/stdin",
                             "vunda.tmp is on another file system (Invalid "
                             "cross-device link); " +
                                 TextLeftIn(RealPath(elsewhere.path())) +
                                 ": name an output instead (vunda "
                                 "'/dev/stdin' out.lst)"));
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  std::remove((elsewhere / "vunda.tmp").c_str());
  if (geteuid() != 0)
    GTEST_SKIP() << "a file in / needs root";
  const std::string in_root =
      "/vunda-test-" + std::to_string(getpid()) + ".lst";
  WriteFile(in_root, kListing);
  ExpectNotice(RunVunda({{in_root}, elsewhere.path()}),
               CannotReplace(in_root, OnAnotherFileSystem(
                                          RealPath(elsewhere.path()), "/")));
  EXPECT_EQ(ReadFile(in_root), kListing);
  std::remove(in_root.c_str());
}

// After a failed rename the temp file, which had taken the input's mode,
// is made private again; where that fails it is removed rather than left
// readable by others. The input is untouched either way.
TEST_F(InPlaceRunTest, TempFileIsNeverLeftReadableAfterAFailedRename) {
  for (const bool chmod_fails : {false, true}) {
    SCOPED_TRACE(chmod_fails ? "fchmod fails" : "fchmod works");
    WriteFile(At("a.lst"), kListing);
    chmod(At("a.lst").c_str(), 0644);
    std::vector<std::string> faults = {"VUNDA_SHIM_RENAME_ERRNO=18"};
    if (chmod_fails)
      faults.push_back("VUNDA_SHIM_PRIVATE_AGAIN_ERRNO=5");
    ExpectNotice(RunWithShim({"a.lst"}, dir_.path(), faults));
    EXPECT_EQ(ReadFile(At("a.lst")), kListing);
    if (chmod_fails) {
      EXPECT_FALSE(Exists(At("vunda.tmp")));
    } else {
      EXPECT_EQ(ReadFile(At("vunda.tmp")), kInterleaved);
      EXPECT_EQ(StatOf(At("vunda.tmp")).st_mode & 07777, 0600u);
    }
    std::remove(At("vunda.tmp").c_str());
  }
}

// The rename needs write access to the input's directory: the reason
// names that directory, and where the converted text waits.
TEST_F(InPlaceRunTest, UnwritableInputDirectoryLeavesInputAndTextInTemp) {
  if (geteuid() == 0 && !CanRunAsNobody())
    GTEST_SKIP() << "root writes into read-only directories";
  MakeNobodysListing(dir_, "ro", 0555);
  Launch launch{{"ro/a.lst"}, dir_.path()};
  launch.as_nobody = true;
  ExpectNotice(RunVunda(launch),
               CannotReplace("ro/a.lst",
                             "its directory 'ro' refused the rename "
                             "(Permission denied); " +
                                 TextLeftIn(RealPath(dir_.path()))));
  chmod(At("ro").c_str(), 0755);
  EXPECT_EQ(ReadFile(At("ro/a.lst")), kListing);
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kInterleaved);
}

struct ChangeCase : NamedCase {
  // Changes the input `sub/a.lst` under `dir` while the run works, and
  // returns what the name then holds.
  std::string (*change)(const ScratchDir& dir);
  // What a run that waited meanwhile says once its wait ends.
  std::string seen_waiting = kChangedWhileWaiting;
};

class InputChangedTest : public InPlaceRunTest,
                         public testing::WithParamInterface<ChangeCase> {};

// The input changes or goes while the run works, and its conversion is
// never put in place over the input as it now is, which stays; nothing is
// left behind. Changed while the run waits for another run's temp file
// (having held the input and taken its facts first), it is seen as soon
// as the wait ends, before anything is converted: replaced, as another run
// replaces it, or changed. Changed after the conversion, it is seen right
// before the rename. The lease sees every writer where the kernel grants
// one; without it (another process writing, a network or FUSE file
// system) the file's times and size tell, and the change time, which no
// user can set back.
TEST_P(InputChangedTest, ChangedInputIsLeftAsItNowIs) {
  const ChangeCase& c = GetParam();
  for (const bool leased : {true, false}) {
    for (const bool while_waiting : {true, false}) {
      SCOPED_TRACE(std::string(leased ? "leased" : "no lease") +
                   (while_waiting ? ", while waiting" : ", once converted"));
      ScratchDir scratch(dir_.path());
      ASSERT_EQ(mkdir((scratch / "sub").c_str(), 0755), 0);
      WriteFile(scratch / "sub/a.lst", kListing);
      const ShimPause pause(scratch / "pause");
      std::vector<std::string> settings;
      if (!leased)
        settings.push_back("VUNDA_SHIM_LEASE_ERRNO=22");
      if (!while_waiting)
        settings.push_back(pause.Setting("VUNDA_SHIM_PAUSE_AFTER_FLUSH"));
      Launch launch({"sub/a.lst"}, scratch.path());
      PreloadFaultShim(&launch, settings);
      std::optional<TempFileLock> lock;
      if (while_waiting)
        lock.emplace(scratch.path());
      ChildProcess child(launch);
      if (while_waiting) {
        lock->WaitForRunOf(&child, scratch / "sub/a.lst");
      } else {
        ASSERT_TRUE(pause.Reached());
      }
      const std::string now = c.change(scratch);
      lock.reset();
      pause.Go();
      if (while_waiting) {
        ExpectNotice(child.Wait(), NotInPlace("sub/a.lst", c.seen_waiting));
      } else {
        ExpectNotice(child.Wait(),
                     CannotReplace("sub/a.lst", kChangedDuringTheRun));
      }
      EXPECT_EQ(ReadFile(scratch / "sub/a.lst"), now);
      EXPECT_FALSE(Exists(scratch / "vunda.tmp"));
    }
  }
}

// Rewrites `dir`/sub/a.lst with text of the same size, and returns it.
std::string RewriteSameSize(const ScratchDir& dir) {
  std::string same_size = kListing;
  same_size[0] = '#';
  std::fstream file(dir / "sub/a.lst");
  file << same_size;
  return same_size;
}

// Sets the modification time of `dir`/sub/a.lst.
void SetModified(const ScratchDir& dir, const struct timespec& time) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, time};
  utimensat(AT_FDCWD, (dir / "sub/a.lst").c_str(), times, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, InputChangedTest,
    testing::Values(ChangeCase{{"LinesAppended"},
                               [](const ScratchDir& dir) {
                                 std::ofstream(dir / "sub/a.lst", std::ios::app)
                                     << "appended\r\n";
                                 return kListing + "appended\r\n";
                               }},
                    ChangeCase{{"RewrittenInPlace"},
                               [](const ScratchDir& dir) {
                                 const std::string text = RewriteSameSize(dir);
                                 SetModified(dir, {2000000000, 0});
                                 return text;
                               }},
                    ChangeCase{{"RewrittenWithItsTimePutBack"},
                               [](const ScratchDir& dir) {
                                 // As touch -r, cp -p or rsync -t leave it.
                                 const struct timespec before =
                                     StatOf(dir / "sub/a.lst").st_mtim;
                                 const std::string text = RewriteSameSize(dir);
                                 SetModified(dir, before);
                                 return text;
                               }},
                    ChangeCase{{"DirectoryRemoved"},
                               [](const ScratchDir& dir) {
                                 unlink((dir / "sub/a.lst").c_str());
                                 rmdir((dir / "sub").c_str());
                                 return std::string("<missing>");
                               }},
                    ChangeCase{{"DirectoryReplaced"},
                               [](const ScratchDir& dir) {
                                 rename((dir / "sub").c_str(),
                                        (dir / "old").c_str());
                                 mkdir((dir / "sub").c_str(), 0755);
                                 WriteFile(dir / "sub/a.lst", "a new file\r\n");
                                 return std::string("a new file\r\n");
                               },
                               kReplacedWhileWaiting}),
    CaseName());

// Where the kernel grants it, the run holds a lease on its input: another
// process that opens the file for writing is told to wait for an instant
// only (the lease is given up at once), and is seen even when it writes
// nothing the file's times or size would show.
TEST_F(InPlaceRunTest, LeaseSeesAWriterAndLetsItGoAtOnce) {
  WriteFile(At("a.lst"), kListing);
  TempFileLock lock(dir_.path());
  ChildProcess child({{"a.lst"}, dir_.path()});
  lock.WaitForRunOf(&child, At("a.lst"));
  const int first = open(At("a.lst").c_str(), O_WRONLY | O_NONBLOCK);
  const int first_error = errno;
  if (first >= 0)
    close(first);
  ASSERT_EQ(first, -1) << "no lease was held";
  ASSERT_EQ(first_error, EWOULDBLOCK);
  int writer = -1;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
    writer = open(At("a.lst").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0)
      std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_GE(writer, 0) << "the lease was not given up";
  EXPECT_TRUE(child.Running());
  close(writer);
  lock.Release();
  ExpectNotice(child.Wait(), CannotReplace("a.lst", kChangedDuringTheRun));
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

// A file server's write lease makes the first opening of the input wait;
// it is released within a moment, and the run converts in place as a
// named run would.
TEST_F(InPlaceRunTest, InputUnderAnotherLeaseIsWaitedFor) {
  WriteFile(At("a.lst"), kListing);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t server = fork();
  if (server == 0) {
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    sigprocmask(SIG_BLOCK, &io, nullptr);
    const int fd = open(At("a.lst").c_str(), O_RDONLY);
    const char held = fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
    [[maybe_unused]] const ssize_t said = write(ready[1], &held, 1);
    int signal_number;
    sigwait(&io, &signal_number);
    std::this_thread::sleep_for(milliseconds(300));
    fcntl(fd, F_SETLEASE, F_UNLCK);
    _exit(0);
  }
  char held = 'n';
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(held, 'y') << "no write lease here";
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  waitpid(server, nullptr, 0);
}

// True once the process `pid` stands stopped.
bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t state = line.rfind(')');
  return state != std::string::npos && line.compare(state, 3, ") T") == 0;
}

struct StopCase : NamedCase {
  bool writes;     // the writer writes while the run stands stopped
  bool stays;      // the writer still has the file open when it goes on
  bool converted;  // the run then replaces its input
};

class StopTest : public InPlaceRunTest,
                 public testing::WithParamInterface<StopCase> {};

// A stopped run (Ctrl-Z) could not give its lease up when a writer asks,
// so it gives it up before it stops: a writer opens the input at once
// rather than after the kernel's 45 seconds. Once the run goes on, the
// input counts as changed unless the lease is granted again with its size
// and change time as they were: then it is replaced, else left as it is.
TEST_P(StopTest, StoppedRunHoldsUpNoWriter) {
  const StopCase& c = GetParam();
  WriteFile(At("a.lst"), kListing);
  const ShimPause pause(At("pause"));
  Launch launch{{"a.lst"}, dir_.path()};
  launch.as_job = true;
  PreloadFaultShim(&launch, {pause.Setting("VUNDA_SHIM_PAUSE_AFTER_FLUSH")});
  ChildProcess shell(launch);
  ASSERT_TRUE(pause.Reached());
  const pid_t run = WaitForHolderOf(At("a.lst"));
  ASSERT_GT(run, 0);
  kill(run, SIGTSTP);
  ASSERT_TRUE(PollUntil([&] { return Stopped(run); }));
  const int writer = open(At("a.lst").c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(writer, 0) << "the stopped run holds writers up: "
                       << std::strerror(errno);
  if (c.writes) {
    ASSERT_EQ(write(writer, "#", 1), 1);
  }
  if (!c.stays)
    close(writer);
  kill(run, SIGCONT);
  ASSERT_TRUE(PollUntil([&] { return !Stopped(run); }));
  std::this_thread::sleep_for(milliseconds(100));
  if (c.stays)
    close(writer);
  pause.Go();
  const Outcome outcome = shell.Wait();
  std::string left = kListing;
  if (c.writes)
    left[0] = '#';
  if (c.converted) {
    ExpectCompleteRun(outcome);
    EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  } else {
    ExpectNotice(outcome, CannotReplace("a.lst", kChangedDuringTheRun));
    EXPECT_EQ(ReadFile(At("a.lst")), left);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, StopTest,
    testing::Values(StopCase{{"OpensAndCloses"}, false, false, true},
                    StopCase{{"Writes"}, true, false, false},
                    StopCase{{"StaysOpen"}, false, true, false}),
    CaseName());

// A program that has the input open for writing (an editor of large files
// or a database, through a shared mapping that moves no time when it
// writes a page again) holds no run's lock, so it is no run: the kernel
// refuses the run a lease, and a replacement would lose that program's
// writes. The notice at once, the input as the program left it.
TEST_F(InPlaceRunTest, InputOpenForWritingByAnotherProgramIsNotReplaced) {
  for (const bool mapped : {true, false}) {
    SCOPED_TRACE(mapped ? "mapped shared" : "open for writing");
    WriteFile(At("a.lst"), kListing);
    const int writer = open(At("a.lst").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    void* map = nullptr;
    if (mapped) {
      map = mmap(nullptr, kListing.size(), PROT_READ | PROT_WRITE, MAP_SHARED,
                 writer, 0);
      ASSERT_NE(map, MAP_FAILED);
      static_cast<char*>(map)[0] = '#';
    }
    const Outcome outcome = Run({"a.lst"});
    if (mapped)
      static_cast<char*>(map)[1] = '#';
    ExpectNotice(
        outcome,
        NotInPlace("a.lst", "it is open for writing by another program"));
    std::string expected = kListing;
    if (mapped)
      expected.replace(0, 2, "##");
    EXPECT_EQ(ReadFile(At("a.lst")), expected);
    EXPECT_FALSE(Exists(At("vunda.tmp")));
    if (mapped)
      munmap(map, kListing.size());
    close(writer);
  }
}

struct FlushCase : NamedCase {
  std::vector<std::string> faults;
  std::string reason;      // of the warning; empty when there is none
  bool whole_file_system;  // flushed with syncfs instead
};

class FlushTest : public InPlaceRunTest,
                  public testing::WithParamInterface<FlushCase> {};

// Once the rename has happened the run is complete: a flush that fails
// after it is a warning on standard error, never the notice, and the exit
// status is 0, since running again would undo the conversion. A file
// system that cannot sync directories is flushed as a whole.
TEST_P(FlushTest, AfterTheRenameTheRunIsComplete) {
  const FlushCase& c = GetParam();
  WriteFile(At("a.lst"), kListing);
  const std::string log = At("calls.log");
  std::vector<std::string> settings = c.faults;
  settings.push_back("VUNDA_SHIM_LOG=" + log);
  const Outcome outcome = RunWithShim({"a.lst"}, dir_.path(), settings);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            c.reason.empty() ? "" : NotDurableWarning("a.lst", c.reason));
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  const std::vector<std::string> calls = Lines(ReadFile(log));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().rfind("syncfs ", 0) == 0, c.whole_file_system);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FlushTest,
    testing::Values(FlushCase{{"DirectoryFlushFails"},
                              {"VUNDA_SHIM_DIR_FSYNC_ERRNO=5"},
                              "Input/output error",
                              false},
                    FlushCase{{"DirectoriesCannotSync"},
                              {"VUNDA_SHIM_DIR_FSYNC_ERRNO=22"},
                              "",
                              true},
                    FlushCase{{"WholeFileSystemFlushFails"},
                              {"VUNDA_SHIM_DIR_FSYNC_ERRNO=22",
                               "VUNDA_SHIM_SYNCFS_ERRNO=5"},
                              "Input/output error",
                              true}),
    CaseName());

// A warning names the file as a reason does: a name that could drive the
// terminal shows escaped, on one line.
TEST_F(InPlaceRunTest, WarningShowsAnOddNameEscaped) {
  WriteFile(At("a\tb.lst"), kListing);
  const Outcome outcome =
      RunWithShim({"a\tb.lst"}, dir_.path(), {"VUNDA_SHIM_DIR_FSYNC_ERRNO=5"});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.err,
            NotDurableWarning("$'a\\tb.lst'", "Input/output error"));
  EXPECT_EQ(ReadFile(At("a\tb.lst")), kInterleaved);
}

// Ctrl-C right after the rename ends the run with 255, as ever, but only
// once the rename is flushed: the file in place is complete and durable.
TEST_F(InPlaceRunTest, InterruptAfterTheRenameWaitsForItsFlush) {
  WriteFile(At("a.lst"), kListing);
  const std::string log = At("calls.log");
  const Outcome outcome = RunWithShim(
      {"a.lst"}, dir_.path(),
      {"VUNDA_SHIM_LOG=" + log, "VUNDA_SHIM_INTERRUPT_AFTER_RENAME=1"});
  EXPECT_EQ(outcome.exit_status, 255);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  const std::vector<std::string> calls = Lines(ReadFile(log));
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "rename vunda.tmp a.lst");
  EXPECT_EQ(calls.back().rfind("fsync ", 0), 0u) << "the rename's flush";
}

// A directory that may be written but not read (mode 0300) cannot be
// opened for its flush; the file system is flushed as a whole instead.
TEST_F(InPlaceRunTest, UnreadableInputDirectoryIsFlushedAsAWhole) {
  if (!CanRunAsNobody())
    GTEST_SKIP() << "root reads every directory";
  MakeNobodysListing(dir_, "wx", 0300);
  const std::string log = At("calls.log");
  WriteFile(log, "");
  GiveToNobody(log);
  Launch launch({"wx/a.lst"}, dir_.path());
  launch.as_nobody = true;
  PreloadFaultShim(&launch, {"VUNDA_SHIM_LOG=" + log});
  ExpectCompleteRun(RunVunda(launch));
  chmod(At("wx").c_str(), 0755);
  EXPECT_EQ(ReadFile(At("wx/a.lst")), kInterleaved);
  const std::vector<std::string> calls = Lines(ReadFile(log));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().rfind("syncfs ", 0), 0u);
}

// The converted file has exactly the input's access ACL, never what the
// working directory's default ACL would give a new file: nobody who could
// not read the input can read it afterwards, and nobody loses access.
TEST_F(InPlaceRunTest, ConvertedFileKeepsTheInputsAccessAclAlone) {
  constexpr std::uint32_t kNobody = 65534;
  ASSERT_EQ(mkdir(At("cwd").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(At("data").c_str(), 0755), 0);
  ASSERT_TRUE(SetAcl(At("cwd"),
                     AclBytes({{AclEntry::kOwner, 7},
                               {AclEntry::kUser, 7, kNobody},
                               {AclEntry::kOwningGroup, 5},
                               {AclEntry::kMask, 7},
                               {AclEntry::kOther, 5}}),
                     kDefaultAcl));
  WriteFile(At("data/plain.lst"), kListing);
  chmod(At("data/plain.lst").c_str(), 0640);
  WriteFile(At("data/listed.lst"), kListing);
  chmod(At("data/listed.lst").c_str(), 0640);
  const std::string listed = AclBytes({{AclEntry::kOwner, 6},
                                       {AclEntry::kOwningGroup, 0},
                                       {AclEntry::kGroup, 4, kNobody},
                                       {AclEntry::kMask, 4},
                                       {AclEntry::kOther, 0}});
  ASSERT_TRUE(SetAcl(At("data/listed.lst"), listed));
  for (const std::string name : {"plain.lst", "listed.lst"}) {
    SCOPED_TRACE(name);
    const std::string path = At("data/" + name);
    const std::string before = AclOf(path);
    ExpectCompleteRun(RunVunda({{"../data/" + name}, At("cwd")}));
    EXPECT_EQ(ReadFile(path), kInterleaved);
    EXPECT_EQ(AclOf(path), before);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  }
}

// What a file's mode and access ACL grant each class of user: its owner,
// its owning group, others, and each user or group the ACL names. The
// owner's bits bound nobody, since the owner may change them at will.
struct Grants {
  unsigned owner = 0, group = 0, other = 0;
  std::map<std::pair<int, std::uint32_t>, unsigned> named;

  Grants(mode_t mode, const std::string& acl)
      : owner(mode >> 6 & 7), group(mode >> 3 & 7), other(mode & 7) {
    unsigned mask = 7;
    for (const AclEntry& entry : AclEntries(acl)) {
      if (entry.tag == AclEntry::kMask)
        mask = entry.perm;
    }
    for (const AclEntry& entry : AclEntries(acl)) {
      if (entry.tag == AclEntry::kOwningGroup)
        group = entry.perm & mask;
      if (entry.tag == AclEntry::kUser || entry.tag == AclEntry::kGroup)
        named[{entry.tag, entry.id}] = entry.perm & mask;
    }
  }

  // True when nobody is granted here what `limit` does not grant them.
  bool Within(const Grants& limit) const {
    const auto inside = [](unsigned a, unsigned b) { return (a & ~b) == 0; };
    bool within = inside(group, limit.group) && inside(other, limit.other);
    for (const auto& [who, perm] : named) {
      const auto found = limit.named.find(who);
      within = within &&
               inside(perm, found == limit.named.end() ? 0 : found->second);
    }
    return within;
  }
};

// What the file at `path` grants now.
Grants GrantsOf(const std::string& path) {
  const std::string acl = AclOf(path);
  return Grants(StatOf(path).st_mode, acl == "<none>" ? "" : acl);
}

// The temp file's states as the fault shim recorded them: each line
// "MODE UID GID ACL", the mode in octal, the ACL in hex or "-".
std::vector<Grants> RecordedStates(const std::string& log) {
  std::vector<Grants> states;
  for (const std::string& line : Lines(ReadFile(log))) {
    unsigned mode, uid, gid;
    char acl_hex[2048] = "";
    if (std::sscanf(line.c_str(), "%o %u %u %2047s", &mode, &uid, &gid,
                    acl_hex) != 4)
      continue;
    std::string acl;
    for (std::size_t i = 0; acl_hex[0] != '-' && acl_hex[i]; i += 2)
      acl += static_cast<char>(
          std::stoi(std::string(acl_hex + i, 2), nullptr, 16));
    states.emplace_back(mode, acl);
  }
  return states;
}

struct AccessCase : NamedCase {
  mode_t mode;
  std::string acl;  // empty: none
};

class AttributeStepsTest : public InPlaceRunTest,
                           public testing::WithParamInterface<AccessCase> {};

// The temp file takes the input's mode, owner, group and ACL step by step;
// at no step, and so in no state a killed run leaves, does it grant anyone
// more than the result, which grants what the input did. When the rename
// then fails, the file is made private again just as carefully.
TEST_P(AttributeStepsTest, NoStepGrantsMoreThanTheResult) {
  const AccessCase& c = GetParam();
  for (const bool rename_fails : {false, true}) {
    SCOPED_TRACE(rename_fails ? "the rename fails" : "converted");
    WriteFile(At("a.lst"), kListing);
    chmod(At("a.lst").c_str(), c.mode);
    if (!c.acl.empty()) {
      ASSERT_TRUE(SetAcl(At("a.lst"), c.acl));
    }
    const Grants input = GrantsOf(At("a.lst"));
    const std::string log = At("states.log");
    std::remove(log.c_str());
    std::vector<std::string> settings = {"VUNDA_SHIM_STATES=" + log};
    if (rename_fails)
      settings.push_back("VUNDA_SHIM_RENAME_ERRNO=18");
    const Outcome outcome = RunWithShim({"a.lst"}, dir_.path(), settings);
    const std::string result_path = At(rename_fails ? "vunda.tmp" : "a.lst");
    EXPECT_EQ(ReadFile(result_path), kInterleaved);
    const Grants result = GrantsOf(result_path);
    if (rename_fails) {
      ExpectNotice(outcome);
      EXPECT_TRUE(result.Within(Grants(0600, "")));
    } else {
      ExpectCompleteRun(outcome);
      EXPECT_TRUE(result.Within(input) && input.Within(result));
    }
    const std::vector<Grants> states = RecordedStates(log);
    ASSERT_FALSE(states.empty());
    for (std::size_t step = 0; step < states.size(); ++step)
      EXPECT_TRUE(states[step].Within(input)) << "step " << step;
    std::remove(At("vunda.tmp").c_str());
  }
}

constexpr std::uint32_t kSomeUser = 4321;

INSTANTIATE_TEST_SUITE_P(
    Inputs, AttributeStepsTest,
    testing::Values(AccessCase{{"OwnerOnly"}, 0400, ""},
                    AccessCase{{"GroupAndOthers"}, 0664, ""},
                    AccessCase{{"AclForOneUser"},
                               0600,
                               AclBytes({{AclEntry::kOwner, 6},
                                         {AclEntry::kUser, 4, kSomeUser},
                                         {AclEntry::kOwningGroup, 0},
                                         {AclEntry::kMask, 4},
                                         {AclEntry::kOther, 0}})}),
    CaseName());

// A user converts her own file whose group she is no member of: the group
// cannot be given, so the file's group now is hers, which gets nothing the
// input's group had, and one warning says so; the conversion is done.
TEST_F(InPlaceRunTest, GroupThatCannotBeKeptGetsNoAccess) {
  if (!CanRunAsNobody())
    GTEST_SKIP() << "needs root to give a file a group its owner is not in";
  const struct {
    const char* name;
    std::string acl;
    mode_t mode;
  } cases[] = {
      {"no ACL", "", 02640},
      {"ACL",
       AclBytes({{AclEntry::kOwner, 6},
                 {AclEntry::kUser, 4, kSomeUser},
                 {AclEntry::kOwningGroup, 4},
                 {AclEntry::kMask, 4},
                 {AclEntry::kOther, 0}}),
       0640},
  };
  GiveToNobody(dir_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(At("a.lst"), kListing);
    GiveToNobody(At("a.lst"));
    ASSERT_EQ(chown(At("a.lst").c_str(), static_cast<uid_t>(-1), kSomeUser), 0);
    chmod(At("a.lst").c_str(), c.mode);
    if (!c.acl.empty()) {
      ASSERT_TRUE(SetAcl(At("a.lst"), c.acl));
    }
    Launch launch{{"a.lst"}, dir_.path()};
    launch.as_nobody = true;
    const Outcome outcome = RunVunda(launch);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err,
              "vunda: warning: a.lst is converted, but its group could not be "
              "kept (Operation not permitted), so its group has no access to "
              "it\n");
    EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
    const struct stat st = StatOf(At("a.lst"));
    EXPECT_NE(st.st_gid, kSomeUser);
    const Grants result = GrantsOf(At("a.lst"));
    EXPECT_EQ(result.group, 0u);
    EXPECT_EQ(st.st_mode & S_ISGID, 0u);
    EXPECT_EQ(result.owner, 6u);
    if (!c.acl.empty()) {
      EXPECT_EQ(result.named.at({AclEntry::kUser, kSomeUser}), 4u)
          << "a user the ACL names keeps his access";
    }
  }
}

// Who runs vunda, or owns a file. Root of a user namespace maps only root
// (to 0, as `unshare -U -r` does), and root as the overflow id maps root
// to 65534, the id that every unmapped id shows as.
enum class Who {
  kRoot,
  kRootOfUserNamespace,
  kRootAsTheOverflowId,
  kUserA,
  kNobody
};

// The id a run in `runner`'s user namespace runs as; -1 for none.
long NamespaceIdOf(Who runner) {
  switch (runner) {
    case Who::kRootOfUserNamespace:
      return 0;
    case Who::kRootAsTheOverflowId:
      return 65534;
    default:
      return -1;
  }
}

std::uint32_t IdOf(Who who, bool group) {
  switch (who) {
    case Who::kRoot:
    case Who::kRootOfUserNamespace:
    case Who::kRootAsTheOverflowId:
      return 0;
    case Who::kUserA:
      return 2501;
    case Who::kNobody:
      return group ? NobodysGid() : NobodysUid();
  }
  return 0;
}

// The id of `who` as a run by `runner` sees it: in a user namespace every
// id but root's shows as the overflow id, and root as the id it maps to.
std::uint32_t SeenBy(Who runner, Who who, bool group) {
  const std::uint32_t id = IdOf(who, group);
  if (NamespaceIdOf(runner) < 0)
    return id;
  return id == 0 ? NamespaceIdOf(runner) : 65534;
}

struct HandOverCase : NamedCase {
  Who runner;
  std::vector<std::string> shim;  // the fault shim's settings, if any
  Who owner;                      // the input's owner and group
  Who group;
  mode_t mode;
  std::string reason;            // the notice's; empty: the input is converted
  mode_t result_mode = 0;        // once converted
  std::string group_error = "";  // the warning's, where the group is lost
};

class HandOverTest : public InPlaceRunTest,
                     public testing::WithParamInterface<HandOverCase> {};

// A replacement has the input's owner, or it is not made: root of a user
// namespace in which the owner is not mapped (also where the overflow id
// that stands for it is an id of the run's own), a file system that refuses
// owner changes, an owner over her quota and a user converting another
// user's file leave the input as it was, the temp file removed. A group
// that cannot be given costs the group its access and the file its
// special bits, never the owner; a refusal of what the file already has
// costs nothing. No step ever has a set-ID bit on a file whose owner or
// group is not the input's.
TEST_P(HandOverTest, ReplacementKeepsTheInputsOwnerOrIsNotMade) {
  const HandOverCase& c = GetParam();
  if (geteuid() != 0 || !CanRunAsNobody())
    GTEST_SKIP() << "giving a file to another user needs root";
  if (NamespaceIdOf(c.runner) >= 0 && !CanEnterUserNamespace())
    GTEST_SKIP() << "no user namespaces here";
  if (c.runner == Who::kNobody)
    GiveToNobody(dir_.path());
  WriteFile(At("x.lst"), kListing);
  ASSERT_EQ(
      chown(At("x.lst").c_str(), IdOf(c.owner, false), IdOf(c.group, true)), 0);
  chmod(At("x.lst").c_str(), c.mode);
  const std::string log = At("states.log");
  Launch launch{{"x.lst"}, dir_.path()};
  launch.user_namespace_id = NamespaceIdOf(c.runner);
  launch.as_nobody = c.runner == Who::kNobody;
  std::vector<std::string> settings = c.shim;
  settings.push_back("VUNDA_SHIM_STATES=" + log);
  PreloadFaultShim(&launch, settings);
  const Outcome outcome = RunVunda(launch);
  const struct stat st = StatOf(At("x.lst"));
  EXPECT_EQ(st.st_uid, IdOf(c.owner, false));
  EXPECT_FALSE(Exists(At("vunda.tmp")));
  if (c.reason.empty()) {
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err,
              c.group_error.empty()
                  ? ""
                  : "vunda: warning: x.lst is converted, but its group could "
                    "not be kept (" +
                        c.group_error +
                        "), so its group has no access to it\n");
    EXPECT_EQ(ReadFile(At("x.lst")), kInterleaved);
    EXPECT_EQ(st.st_mode & 07777, c.result_mode);
    EXPECT_EQ(st.st_gid == IdOf(c.group, true), c.group_error.empty());
  } else {
    ExpectNotice(outcome, CannotReplace("x.lst", c.reason));
    EXPECT_EQ(ReadFile(At("x.lst")), kListing);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_gid, IdOf(c.group, true));
  }
  for (const std::string& state : Lines(ReadFile(log))) {
    unsigned mode, uid, gid;
    ASSERT_EQ(std::sscanf(state.c_str(), "%o %u %u", &mode, &uid, &gid), 3);
    if (mode & (S_ISUID | S_ISGID)) {
      EXPECT_EQ(uid, SeenBy(c.runner, c.owner, false)) << state;
      EXPECT_EQ(gid, SeenBy(c.runner, c.group, true)) << state;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, HandOverTest,
    testing::Values(
        HandOverCase{{"OwnerOverHerQuota"},
                     Who::kRoot,
                     {"VUNDA_SHIM_FCHOWN_OWNER_ERRNO=122"},
                     Who::kUserA,
                     Who::kUserA,
                     04755,
                     "its owner (uid 2501) cannot be given to the new file: "
                     "Disk quota exceeded"},
        HandOverCase{{"ViewThatRefusesOwners"},
                     Who::kRoot,
                     {"VUNDA_SHIM_FCHOWN_OWNER_ERRNO=1"},
                     Who::kUserA,
                     Who::kUserA,
                     0640,
                     "its owner (uid 2501) cannot be given to the new file: "
                     "Operation not permitted"},
        HandOverCase{{"OwnerNotMapped"},
                     Who::kRootOfUserNamespace,
                     {},
                     Who::kUserA,
                     Who::kUserA,
                     04755,
                     "its owner (uid 65534) cannot be given to the new file: "
                     "Invalid argument"},
        HandOverCase{{"OwnerShownAsAnIdOfTheRunsOwn"},
                     Who::kRootAsTheOverflowId,
                     {},
                     Who::kUserA,
                     Who::kUserA,
                     06755,
                     "its owner (uid 65534) cannot be given to the new file: "
                     "Invalid argument"},
        HandOverCase{{"GroupShownAsAnIdOfTheRunsOwn"},
                     Who::kRootAsTheOverflowId,
                     {},
                     Who::kRoot,
                     Who::kUserA,
                     06775,
                     "",
                     0705,
                     "Invalid argument"},
        HandOverCase{{"AnotherUsersFileInHerGroup"},
                     Who::kNobody,
                     {},
                     Who::kRoot,
                     Who::kNobody,
                     0664,
                     "its owner (uid 0) cannot be given to the new file: "
                     "Operation not permitted"},
        HandOverCase{{"GroupNotMapped"},
                     Who::kRootOfUserNamespace,
                     {},
                     Who::kRoot,
                     Who::kUserA,
                     06775,
                     "",
                     0705,
                     "Invalid argument"},
        HandOverCase{{"GroupRefused"},
                     Who::kRoot,
                     {"VUNDA_SHIM_FCHOWN_GROUP_ERRNO=22"},
                     Who::kUserA,
                     Who::kUserA,
                     06775,
                     "",
                     0705,
                     "Invalid argument"},
        HandOverCase{{"RefusedButAlreadyGiven"},
                     Who::kNobody,
                     {"VUNDA_SHIM_FCHOWN_OWNER_ERRNO=1",
                      "VUNDA_SHIM_FCHOWN_GROUP_ERRNO=1"},
                     Who::kNobody,
                     Who::kNobody,
                     0640,
                     "",
                     0640}),
    CaseName());

struct AclReadCase : NamedCase {
  int error;
  std::string words;  // of the notice's reason; empty: the run converts
};

class AclReadTest : public InPlaceRunTest,
                    public testing::WithParamInterface<AclReadCase> {};

// The input's ACL is read as soon as it is held. Where it cannot be read,
// the run stops there with the system's words, before anything is
// written; a file system that keeps no ACLs has none to carry.
TEST_P(AclReadTest, UnreadableAclStopsTheRunBeforeAnythingIsWritten) {
  const AclReadCase& c = GetParam();
  WriteFile(At("a.lst"), kListing);
  const Outcome outcome =
      RunWithShim({"a.lst"}, dir_.path(),
                  {"VUNDA_SHIM_XATTR_ERRNO=" + std::to_string(c.error)});
  if (c.words.empty()) {
    ExpectCompleteRun(outcome);
    EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  } else {
    ExpectNotice(outcome,
                 Reason("cannot read the access list of 'a.lst': " + c.words));
    EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  }
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, AclReadTest,
    testing::Values(AclReadCase{{"DeviceFault"}, EIO, "Input/output error"},
                    AclReadCase{{"Refused"}, EACCES, "Permission denied"},
                    AclReadCase{
                        {"NotPermitted"}, EPERM, "Operation not permitted"},
                    AclReadCase{{"NoAclsHere"}, ENOTSUP, ""},
                    AclReadCase{{"NoExtendedAttributes"}, ENOSYS, ""}),
    CaseName());

// An older vunda.tmp, left open to everyone by a run killed just before
// its rename, is removed and never written: a reader that opened it then
// never sees the next run's text.
TEST_F(InPlaceRunTest, OlderTempFileIsRemovedNotRewritten) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("vunda.tmp"), "an older run's text\r\n");
  chmod(At("vunda.tmp").c_str(), 0644);
  const int reader = open(At("vunda.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  const OpenFile older = StateOf(reader);
  EXPECT_EQ(older.names, 0u) << "the older file was removed";
  EXPECT_EQ(older.text, "an older run's text\r\n");
  close(reader);
}

struct ModeCase : NamedCase {
  mode_t input_mode;
  bool converts;
};

class ModelessTest : public InPlaceRunTest,
                     public testing::WithParamInterface<ModeCase> {};

// A file system that keeps no modes refuses every mode change (FAT through
// FUSE). That is accepted while the files' actual modes grant nothing the
// input's does not: a new file there (mode 0600) may take a 0644 input's
// text, but not a 0400 one's, which it would open to writing.
TEST_P(ModelessTest, ModeChangesRefusedByTheFileSystem) {
  const ModeCase& c = GetParam();
  WriteFile(At("a.lst"), kListing);
  chmod(At("a.lst").c_str(), c.input_mode);
  const Outcome outcome =
      RunWithShim({"a.lst"}, dir_.path(), {"VUNDA_SHIM_FCHMOD_ERRNO=1"});
  if (c.converts) {
    ExpectCompleteRun(outcome);
    EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  } else {
    ExpectNotice(outcome);
    EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  }
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModelessTest,
    testing::Values(ModeCase{{"ReadableInput"}, 0644, true},
                    ModeCase{{"ReadOnlyInput"}, 0400, false}),
    CaseName());

// Any user who can read the working directory can lock it; that stops no
// run, which needs no lock on its directory.
TEST_F(InPlaceRunTest, LockOnTheWorkingDirectoryStallsNoRun) {
  WriteFile(At("a.lst"), kListing);
  const int directory = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(directory, LOCK_SH), 0);
  ChildProcess child({{"a.lst"}, dir_.path()});
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  close(directory);
}

// A second run waits for the first, and once it has waited about a
// second it says so, once, naming the file.
TEST_F(InPlaceRunTest, SecondRunWaitsForTheTempFileLock) {
  WriteFile(At("a.lst"), kListing);
  TempFileLock lock(dir_.path(), "held by another run");
  ChildProcess child({{"a.lst"}, dir_.path()});
  lock.ExpectWaiting(&child, At("a.lst"));
  std::this_thread::sleep_for(milliseconds(1500));
  lock.Release();
  const Outcome outcome = child.Wait();
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, WaitingFor("vunda.tmp"));
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
}

// Where the file system cannot lock at all, the run converts without the
// lock. Any other failure to lock is a failure: the notice, and nothing
// left behind that the run made, while an older temp file or a named
// output stays as it was.
TEST_F(InPlaceRunTest, FileSystemThatCannotLockStillConverts) {
  struct {
    int error;
    bool converts;
  } cases[] = {{ENOLCK, true},
               {EOPNOTSUPP, true},
               {ENOSYS, true},
               {EINVAL, true},
               {EIO, false}};
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string written;  // the file the text goes to
    std::string before;   // what stands there before the run
  } targets[] = {
      {"in place", {"a.lst"}, "a.lst", ""},
      {"older temp file", {"a.lst"}, "a.lst", "left by an earlier run"},
      {"named output", {"a.lst", "out.lst"}, "out.lst", "an older text"},
  };
  for (const auto& c : cases) {
    for (const auto& target : targets) {
      SCOPED_TRACE("errno " + std::to_string(c.error) + ", " + target.name);
      WriteFile(At("a.lst"), kListing);
      const std::string kept =
          target.args.size() == 1 ? At("vunda.tmp") : At("out.lst");
      if (!target.before.empty())
        WriteFile(kept, target.before);
      const Outcome outcome =
          RunWithShim(target.args, dir_.path(),
                      {"VUNDA_SHIM_LOCK_ERRNO=" + std::to_string(c.error)});
      if (c.converts) {
        ExpectCompleteRun(outcome);
        EXPECT_EQ(ReadFile(At(target.written)), kInterleaved);
        EXPECT_FALSE(Exists(At("vunda.tmp")));
      } else {
        ExpectNotice(outcome);
        EXPECT_EQ(ReadFile(At("a.lst")), kListing);
        EXPECT_EQ(ReadFile(kept),
                  target.before.empty() ? "<missing>" : target.before);
      }
      std::remove(At("vunda.tmp").c_str());
      std::remove(At("out.lst").c_str());
    }
  }
}

// A hard link of vunda.tmp is the temp file under another name: as input
// it is refused before anything is touched, and vunda.tmp keeps its text.
TEST_F(InPlaceRunTest, HardLinkOfTheTempFileIsNoInput) {
  WriteFile(At("vunda.tmp"), kListing);
  ASSERT_EQ(link(At("vunda.tmp").c_str(), At("h.lst").c_str()), 0);
  ExpectNotice(Run({"h.lst"}),
               NotInPlace("h.lst", "it is the temporary file itself"));
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kListing);
  EXPECT_EQ(StatOf(At("vunda.tmp")).st_nlink, 2u);
}

// A hard link made to a fresh temp file before its lock is granted gives
// it a name that another program could read the text through: that file
// is given up, with nothing in it, and a fresh one taken.
TEST_F(InPlaceRunTest, TempFileLinkedBeforeItsLockIsNotUsed) {
  WriteFile(At("a.lst"), kListing);
  ExpectCompleteRun(
      RunWithShim({"a.lst"}, dir_.path(),
                  {"VUNDA_SHIM_LINK_BEFORE_LOCK=" + At("stolen.lst")}));
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  EXPECT_EQ(StatOf(At("a.lst")).st_nlink, 1u);
  EXPECT_EQ(ReadFile(At("stolen.lst")), "");
}

// A file put under the temp file's name after the text was flushed is not
// the run's: it never takes the input's place.
TEST_F(InPlaceRunTest, TempFileSwappedBeforeTheRenameIsNotMoved) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("foreign.lst"), "another program's file\r\n");
  const Outcome outcome = RunWithShim(
      {"a.lst"}, dir_.path(), {"VUNDA_SHIM_SWAP_TEMP=" + At("foreign.lst")});
  ExpectNotice(outcome, CannotReplace("a.lst", "No such file or directory"));
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  EXPECT_EQ(ReadFile(At("vunda.tmp")), "another program's file\r\n");
}

struct ForeignTempCase : NamedCase {
  bool symbolic;
};

class ForeignTempTest : public InPlaceRunTest,
                        public testing::WithParamInterface<ForeignTempCase> {};

// A "vunda.tmp" that is a link to another file is removed, never written.
TEST_P(ForeignTempTest, LinkedTempFileIsNeverWrittenThrough) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("victim.txt"), "precious\r\n");
  if (GetParam().symbolic) {
    ASSERT_EQ(symlink("victim.txt", At("vunda.tmp").c_str()), 0);
  } else {
    ASSERT_EQ(link(At("victim.txt").c_str(), At("vunda.tmp").c_str()), 0);
  }
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("victim.txt")), "precious\r\n");
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

INSTANTIATE_TEST_SUITE_P(Links, ForeignTempTest,
                         testing::Values(ForeignTempCase{{"Symbolic"}, true},
                                         ForeignTempCase{{"Hard"}, false}),
                         CaseName());

// Another user's temp file is never written (its owner could read the
// text): it is removed and a fresh one made, as is a file of this user's
// that it may not open.
TEST_F(InPlaceRunTest, TempFileThatCannotBeTakenOverIsReplacedByAFreshOne) {
  if (geteuid() != 0)
    GTEST_SKIP() << "making another user's file needs root";
  for (const bool another_user : {true, false}) {
    SCOPED_TRACE(another_user ? "another user's" : "unopenable");
    GiveToNobody(dir_.path());
    WriteFile(At("a.lst"), kListing);
    GiveToNobody(At("a.lst"));
    WriteFile(At("vunda.tmp"), "not this run's");
    if (another_user) {
      ASSERT_EQ(chown(At("vunda.tmp").c_str(), 4321, 4321), 0);
      chmod(At("vunda.tmp").c_str(), 0666);
    } else {
      GiveToNobody(At("vunda.tmp"));
      chmod(At("vunda.tmp").c_str(), 0);
    }
    const int old_file = open(At("vunda.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    Launch launch{{"a.lst"}, dir_.path()};
    launch.as_nobody = true;
    ExpectCompleteRun(RunVunda(launch));
    EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
    EXPECT_FALSE(Exists(At("vunda.tmp")));
    const OpenFile old = StateOf(old_file);
    EXPECT_EQ(old.names, 0u) << "the old file was removed";
    EXPECT_EQ(old.text, "not this run's");
    close(old_file);
  }
}

// In a sticky directory another user's temp file cannot be removed, so it
// is not written either, nor waited for, even while a program of its
// owner's holds it locked as a run would: no wait could end with it gone.
// The notice at once, naming its owner, with everything as it was.
TEST_F(InPlaceRunTest, AnotherUsersTempFileInAStickyDirectoryShowsNotice) {
  if (!CanRunAsNobody())
    GTEST_SKIP() << "needs root to make another user's file";
  chmod(dir_.path().c_str(), 01777);
  WriteFile(At("a.lst"), kListing);
  GiveToNobody(At("a.lst"));
  TempFileLock planted(dir_.path(), "root's own");
  chmod(At("vunda.tmp").c_str(), 0666);
  Launch launch{{"a.lst"}, dir_.path()};
  launch.as_nobody = true;
  const auto started = std::chrono::steady_clock::now();
  ExpectNotice(RunVunda(launch),
               CannotCreateTemp(RealPath(dir_.path()),
                                "it holds another user's vunda.tmp (uid 0), "
                                "which this user may not remove from a sticky "
                                "directory"));
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(1));
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  EXPECT_EQ(ReadFile(At("vunda.tmp")), "root's own");
  EXPECT_EQ(StatOf(At("vunda.tmp")).st_uid, 0u);
}

// The one case where a link under the temp file's name cannot be removed
// first: a read-only working directory. The temp file is then opened
// without following the link, so nothing appears at its target.
TEST_F(InPlaceRunTest, DanglingTempLinkInReadOnlyDirectoryIsNotFollowed) {
  if (geteuid() == 0 && !CanRunAsNobody())
    GTEST_SKIP() << "root writes into read-only directories";
  GiveToNobody(dir_.path());
  WriteFile(At("a.lst"), kListing);
  GiveToNobody(At("a.lst"));
  ASSERT_EQ(mkdir(At("ro").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../target.lst", At("ro/vunda.tmp").c_str()), 0);
  chmod(At("ro").c_str(), 0555);
  Launch launch{{"../a.lst"}, At("ro")};
  launch.as_nobody = true;
  ExpectNotice(RunVunda(launch),
               CannotCreateTemp(RealPath(At("ro")), "Permission denied"));
  chmod(At("ro").c_str(), 0755);
  EXPECT_FALSE(Exists(At("target.lst")));
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
}

// A named pipe or device cannot take the text in place: refused at once,
// without waiting for a writer and without making a temp file.
TEST_F(InPlaceRunTest, PipeOrDeviceInPlaceIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(At("input.fifo").c_str(), 0600), 0);
  for (const std::string input : {"input.fifo", "/dev/null"}) {
    SCOPED_TRACE(input);
    ExpectNotice(Run({input}), NotInPlace(input, "not a regular file"));
    EXPECT_FALSE(Exists(At("vunda.tmp")));
  }
  EXPECT_TRUE(S_ISFIFO(StatOf(At("input.fifo")).st_mode));
  EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
}

TEST_F(InPlaceRunTest, NamedPipeConvertsIntoAnotherFile) {
  FifoFeed feed(At("input.fifo"));
  ChildProcess child({{"input.fifo", "out.lst"}, dir_.path()});
  feed.Open();
  feed.Feed(kListing);
  feed.Close();
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("out.lst")), kInterleaved);
}

}  // namespace
}  // namespace vunda_test
