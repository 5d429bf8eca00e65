// What this tool does more safely than a plain delete-and-rename
// conversion: nothing is cut, the input is replaced atomically with its
// attributes, the temp file is private, and no file is emptied through
// another of its names.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/child_process.h"
#include "tests/fifo_feed.h"
#include "tests/listing.h"
#include "tests/run_fixture.h"
#include "tests/scratch_dir.h"

namespace vunda_test {
namespace {

using std::chrono::milliseconds;

using MendsTest = RunInScratchDir;

// Runs the converter as a child process in a scratch directory and compares the bytes it leaves
// with the expected conversions of kListing. With one file name the text goes through vunda.tmp in
// the working directory, which is then renamed over the input, so many tests check both names: the
// input for its final text, vunda.tmp for being gone or holding the kept result. Tests that must
// act while the converter works start a ChildProcess instead of calling Run; some hold a flock on
// vunda.tmp to stop it at a known point, then close the descriptor to let it go on.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  // lstat reports a symbolic link itself, not its target. If it fails, the caller gets the zeroed
  // st, whose mode and device are 0.
  lstat(path.c_str(), &st);
  return st;
}

// Only CR LF ends a line here, so the 20000 LF-only pieces form a single line of 208890 bytes. The
// last line has no ending, and the expected output gains one.
TEST_F(MendsTest, LongLinesSurviveAnInPlaceRun) {
  std::string lf_only;
  for (int i = 0; i < 20000; ++i)
    lf_only += "line " + std::to_string(i) + "\n";
  const std::string long_line(70000, 'x');
  WriteFile(At("a.lst"), lf_only + "\r\n" + long_line);
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")), lf_only + "\r\n" + long_line + "\r\n");
}

TEST_F(MendsTest, LongFileNamesAreUsedWhole) {
  std::string dir = dir_.path();
  std::string relative;
  // Each directory name is 101 characters, within the usual limit of 255 for one component; only
  // the joined path grows past that.
  for (int depth = 0; depth < 3; ++depth) {
    const std::string part = std::string(100, 'd') + std::to_string(depth);
    relative += part + "/";
    dir += "/" + part;
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  }
  WriteFile(dir + "/in.lst", kListing);
  // Three parts of 102 characters with their slashes make 306, and the 7 of "out.lst" bring the
  // path to 313.
  ASSERT_GT(relative.size() + 7, 255u);
  ExpectCompleteRun(Run({relative + "in.lst", relative + "out.lst"}));
  EXPECT_EQ(ReadFile(dir + "/out.lst"), kInterleaved);
  // This run replaces in.lst, so it has to follow the one above, which still needs the unconverted
  // listing.
  ExpectCompleteRun(Run({relative + "in.lst", "/err"}));
  EXPECT_EQ(ReadFile(dir + "/in.lst"), kBlock);
}

// The rename cannot cross file systems: the input stays as it was, never
// deleted, and the converted text waits in the temp file, private.
TEST_F(MendsTest, FailedRenameLeavesInputAndTextInTempFile) {
  ScratchDir other("/dev/shm");
  // A rename fails across devices only, so on a shared file system the run would succeed and the
  // test would show nothing.
  if (StatOf(other.path()).st_dev == StatOf(dir_.path()).st_dev)
    GTEST_SKIP() << "/dev/shm is on the working directory's file system";
  const std::string input = other / "a.lst";
  WriteFile(input, kListing);
  // The input is readable by everyone, so the 0600 expected below cannot have been copied from it.
  chmod(input.c_str(), 0644);
  ExpectNotice(Run({input}));
  EXPECT_EQ(ReadFile(input), kListing);
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kInterleaved);
  EXPECT_EQ(StatOf(At("vunda.tmp")).st_mode & 07777, 0600u);
}

// The rename needs write access to the input's directory.
TEST_F(MendsTest, UnwritableInputDirectoryLeavesInputAndTextInTempFile) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes into read-only directories; the removed "
                    "directory case below covers root";
  ASSERT_EQ(mkdir(At("ro").c_str(), 0755), 0);
  WriteFile(At("ro/a.lst"), kListing);
  // Read and search permission stay, so the input can still be opened and converted; what fails is
  // changing the directory's entries.
  chmod(At("ro").c_str(), 0555);
  ExpectNotice(Run({"ro/a.lst"}));
  // Write permission comes back first, since a file cannot be deleted from a read-only directory.
  chmod(At("ro").c_str(), 0755);
  EXPECT_EQ(ReadFile(At("ro/a.lst")), kListing);
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kInterleaved);
}

// Tells whether process `pid` holds `path` open, by reading the links in /proc/PID/fd. The
// comparison is textual, so `path` must be absolute and free of symbolic links. A process that is
// already gone gives an empty listing and false.
bool HasOpen(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ignored;
  for (const auto& fd : std::filesystem::directory_iterator(fds, ignored)) {
    if (std::filesystem::read_symlink(fd.path(), ignored) == path)
      return true;
  }
  return false;
}

// The input's directory goes away while the run works (it waits for the
// temp file's lock, holding the input open): the move fails even for root,
// and the converted text is kept.
TEST_F(MendsTest, RemovedInputDirectoryLeavesTextInTempFile) {
  ASSERT_EQ(mkdir(At("sub").c_str(), 0755), 0);
  WriteFile(At("sub/a.lst"), kListing);
  WriteFile(At("vunda.tmp"), "");
  // The lock belongs to this open file description. Close-on-exec keeps the child from inheriting
  // it, as an inherited copy would hold the lock even after close(holder).
  const int holder = open(At("vunda.tmp").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ChildProcess child({{"sub/a.lst"}, dir_.path(), std::nullopt});
  // Polls for up to 10 seconds (2000 times 5 ms). Deleting the input before the child has it open
  // would test a failed open instead of a failed rename.
  for (int i = 0; i < 2000 && !HasOpen(child.pid(), At("sub/a.lst")); ++i)
    std::this_thread::sleep_for(milliseconds(5));
  ASSERT_EQ(unlink(At("sub/a.lst").c_str()), 0);
  ASSERT_EQ(rmdir(At("sub").c_str()), 0);
  // Releases the lock, so the child goes on only after the directory is gone.
  close(holder);
  ExpectNotice(child.Wait());
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kInterleaved);
  // vunda.tmp existed before this run, so the private mode is expected even when the name was
  // already taken.
  EXPECT_EQ(StatOf(At("vunda.tmp")).st_mode & 07777, 0600u);
}

TEST_F(MendsTest, ReplacementKeepsPermissionsAndOwner) {
  WriteFile(At("a.lst"), kListing);
  // 0640 differs from the temp file's 0600, so the mode must be carried over to the replacement.
  chmod(At("a.lst").c_str(), 0640);
  const bool root = geteuid() == 0;
  // Only root may give a file to another owner. The two ids differ, so swapping user and group
  // would show.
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

// `symbolic` chooses how vunda.tmp leads to victim.txt; `name` becomes the end of the test's name.
struct ForeignTempCase {
  const char* name;
  bool symbolic;
};

class ForeignTempTest : public MendsTest,
                        public testing::WithParamInterface<ForeignTempCase> {};

// A "vunda.tmp" that is a link to another file is removed, never written.
TEST_P(ForeignTempTest, LinkedTempFileIsNeverWrittenThrough) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("victim.txt"), "precious\r\n");
  if (GetParam().symbolic) {
    ASSERT_EQ(symlink("victim.txt", At("vunda.tmp").c_str()), 0);
  } else {
    // A hard link looks like a regular file to lstat; only its link count of 2 gives it away.
    ASSERT_EQ(link(At("victim.txt").c_str(), At("vunda.tmp").c_str()), 0);
  }
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("victim.txt")), "precious\r\n");
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

INSTANTIATE_TEST_SUITE_P(Links, ForeignTempTest,
                         testing::Values(ForeignTempCase{"Symbolic", true},
                                         ForeignTempCase{"Hard", false}),
                         [](const testing::TestParamInfo<ForeignTempCase>& i) {
                           // gtest requires these names to be unique and made of letters, digits
                           // and underscores.
                           return std::string(i.param.name);
                         });

TEST_F(MendsTest, SecondRunWaitsForTheTempFileLock) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("vunda.tmp"), "held by another run");
  const int holder = open(At("vunda.tmp").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ChildProcess child({{"a.lst"}, dir_.path(), std::nullopt});
  // Long enough for a run that ignores the lock to finish or overwrite the temp file, which the
  // two checks below would catch.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(child.Running()) << "did not wait for the lock";
  EXPECT_EQ(ReadFile(At("vunda.tmp")), "held by another run");
  close(holder);
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
}

struct SameFileCase {
  const char* name;
  std::string output;  // "@" stands for the scratch directory
};

class SameFileTest : public MendsTest,
                     public testing::WithParamInterface<SameFileCase> {};

// Another name for the input as output: converted in place, not emptied.
TEST_P(SameFileTest, ConvertsInPlace) {
  WriteFile(At("a.lst"), kListing);
  ASSERT_EQ(link(At("a.lst").c_str(), At("hard.lst").c_str()), 0);
  ASSERT_EQ(symlink("a.lst", At("soft.lst").c_str()), 0);
  std::string output = GetParam().output;
  // The scratch path is known only at run time, so "@/a.lst" becomes that path followed by
  // "/a.lst" here.
  if (output[0] == '@')
    output = dir_.path() + output.substr(1);
  ExpectCompleteRun(Run({"a.lst", output}));
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SameFileTest,
    testing::Values(SameFileCase{"DotSlash", "./a.lst"},
                    SameFileCase{"AbsolutePath", "@/a.lst"},
                    SameFileCase{"HardLink", "hard.lst"},
                    SameFileCase{"SymbolicLink", "soft.lst"}),
    [](const testing::TestParamInfo<SameFileCase>& info) {
      return std::string(info.param.name);
    });

// `args` is the whole command line; in each case the input leads to vunda.tmp itself, the file an
// in-place run would write while reading.
struct TempAsInputCase {
  const char* name;
  std::vector<std::string> args;
};

class TempAsInputTest : public MendsTest,
                        public testing::WithParamInterface<TempAsInputCase> {};

TEST_P(TempAsInputTest, RefusesBeforeWritingAnything) {
  WriteFile(At("vunda.tmp"), kListing);
  ASSERT_EQ(symlink("vunda.tmp", At("link.lst").c_str()), 0);
  ExpectNotice(Run(GetParam().args));
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kListing);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TempAsInputTest,
    testing::Values(TempAsInputCase{"OwnName", {"vunda.tmp"}},
                    TempAsInputCase{"DotSlash", {"./vunda.tmp"}},
                    TempAsInputCase{"WithBlockSwitch", {"vunda.tmp", "/err"}},
                    TempAsInputCase{"ThroughALink", {"link.lst"}}),
    [](const testing::TestParamInfo<TempAsInputCase>& info) {
      return std::string(info.param.name);
    });

// With a separate output the text need not pass through vunda.tmp, so it can serve as an ordinary
// input and stays unchanged.
TEST_F(MendsTest, TempFileConvertsIntoAnotherFile) {
  WriteFile(At("vunda.tmp"), kListing);
  ExpectCompleteRun(Run({"vunda.tmp", "out.lst"}));
  EXPECT_EQ(ReadFile(At("out.lst")), kInterleaved);
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kListing);
}

TEST_F(MendsTest, NamedPipeCannotBeReplacedInPlace) {
  FifoFeed feed(At("input.fifo"));
  ChildProcess child({{"input.fifo"}, dir_.path(), std::nullopt});
  feed.Open();
  feed.Feed(kListing);
  // The feed is still open here, so the run has to give up without waiting for the end of its
  // input.
  ExpectNotice(child.Wait());
  EXPECT_FALSE(Exists(At("vunda.tmp")));
  // The name must still be a pipe, not a regular file renamed over it.
  EXPECT_TRUE(S_ISFIFO(StatOf(At("input.fifo")).st_mode));
}

TEST_F(MendsTest, NamedPipeConvertsIntoAnotherFile) {
  FifoFeed feed(At("input.fifo"));
  ChildProcess child({{"input.fifo", "out.lst"}, dir_.path(), std::nullopt});
  feed.Open();
  feed.Feed(kListing);
  // Closing the write end gives the reader its end of file; without it the run would keep waiting
  // for more input.
  feed.Close();
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("out.lst")), kInterleaved);
}

}  // namespace
}  // namespace vunda_test
