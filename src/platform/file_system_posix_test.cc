// The real file system's promises about the files a run writes: the temp
// file is new and private whatever stood under its name or the directory
// grants, the locks are held exactly as long as the files are, and the
// converted file takes exactly the input's access ACL.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <thread>

#include "platform/file_system.h"
#include "tests/support/posix_acl.h"
#include "tests/support/run_lock.h"
#include "tests/support/scratch_dir.h"

namespace vunda {
namespace {

using vunda_test::AclBytes;
using vunda_test::AclEntry;
using vunda_test::AclOf;
using vunda_test::ReadFile;
using vunda_test::StatOf;
using vunda_test::WriteFile;

// Runs a test in a scratch directory as the working directory, since the
// temp file lies there.
class RealFileSystemTest : public testing::Test {
 protected:
  RealFileSystemTest() {
    char previous[PATH_MAX];
    if (!getcwd(previous, sizeof previous) || chdir(dir_.path().c_str()) != 0)
      std::abort();
    previous_ = previous;
  }
  ~RealFileSystemTest() override {
    if (chdir(previous_.c_str()) != 0)
      std::abort();
  }

  std::unique_ptr<HeldInput> Hold(const std::string& path) {
    Opened<HeldInput> held = files_.HoldInput(path, &waits_);
    EXPECT_NE(held.file, nullptr) << held.error;
    return std::move(held.file);
  }

  std::unique_ptr<TempFile> CreateTemp(const HeldInput& input) {
    return files_.CreateTemp("vunda.tmp", input.Facts(), &waits_).file;
  }

  // The names that a run said it waits for.
  struct Waits : LockWaitReport {
    void WaitBegins(const std::string&) override {}
    void StillWaiting(const std::string& name, LockHolder) override {
      names.push_back(name);
    }
    std::vector<std::string> names;
  };

  void Write(TempFile* temp, const std::string& text) {
    OutputFile* output = temp->Output();
    ASSERT_EQ(output->Write(text.data(), text.size()).bytes, text.size());
    ASSERT_EQ(output->Close(), 0);
  }

  vunda_test::ScratchDir dir_;
  std::string previous_;
  RealFileSystem files_;
  Waits waits_;
};

using vunda_test::Unlocked;

constexpr std::uint32_t kNobodyId = 65534;

// The directory's default ACL would give nobody access to every new file,
// and an older vunda.tmp is open to everyone and held open by a reader:
// the temp file is still a new file, mode 0600 with no ACL entries, and
// the reader never sees the new text.
TEST_F(RealFileSystemTest, TempFileIsNewAndPrivate) {
  ASSERT_TRUE(vunda_test::SetAcl(".",
                                 AclBytes({{AclEntry::kOwner, 7},
                                           {AclEntry::kUser, 7, kNobodyId},
                                           {AclEntry::kOwningGroup, 5},
                                           {AclEntry::kMask, 7},
                                           {AclEntry::kOther, 5}}),
                                 vunda_test::kDefaultAcl));
  WriteFile("a.lst", "old text\r\n");
  WriteFile("vunda.tmp", "an older run's text\r\n");
  chmod("vunda.tmp", 0644);
  const int reader = open("vunda.tmp", O_RDONLY | O_CLOEXEC);
  const ino_t older = StatOf("vunda.tmp").st_ino;

  std::unique_ptr<TempFile> temp = CreateTemp(*Hold("a.lst"));
  ASSERT_NE(temp, nullptr);
  Write(temp.get(), "new text\r\n");
  const struct stat now = StatOf("vunda.tmp");
  EXPECT_NE(now.st_ino, older);
  EXPECT_EQ(now.st_mode & 07777, 0600u);
  EXPECT_EQ(AclOf("vunda.tmp"), "<none>");

  const vunda_test::OpenFile older_file = vunda_test::StateOf(reader);
  EXPECT_EQ(older_file.names, 0u) << "the older file was removed";
  EXPECT_EQ(older_file.text, "an older run's text\r\n");
  close(reader);
}

struct AclCase {
  const char* name;
  std::string acl;  // empty: the input has none
  mode_t mode;
};

// The converted file carries exactly the input's access ACL, or none when
// the input has none, with the input's mode.
TEST_F(RealFileSystemTest, ConvertedFileTakesTheInputsAccessAcl) {
  const AclCase cases[] = {
      {"no ACL", "", 0640},
      {"named group only",
       AclBytes({{AclEntry::kOwner, 6},
                 {AclEntry::kOwningGroup, 0},
                 {AclEntry::kGroup, 4, kNobodyId},
                 {AclEntry::kMask, 4},
                 {AclEntry::kOther, 0}}),
       0640},
  };
  for (const AclCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("a.lst", "old text\r\n");
    chmod("a.lst", c.mode);
    if (!c.acl.empty()) {
      ASSERT_TRUE(vunda_test::SetAcl("a.lst", c.acl));
    }
    const std::string before = AclOf("a.lst");
    const std::unique_ptr<HeldInput> input = Hold("a.lst");
    std::unique_ptr<TempFile> temp = CreateTemp(*input);
    ASSERT_NE(temp, nullptr);
    Write(temp.get(), "new text\r\n");
    EXPECT_EQ(temp->MoveInto("a.lst", *input).kind, MoveOutcome::Kind::Durable);
    EXPECT_EQ(ReadFile("a.lst"), "new text\r\n");
    EXPECT_EQ(AclOf("a.lst"), c.acl.empty() ? "<none>" : before);
    EXPECT_EQ(StatOf("a.lst").st_mode & 07777, c.mode);
  }
}

// A temp file that changed since it was read is not replaced, and its
// conversion is removed.
TEST_F(RealFileSystemTest, ChangedTargetIsNotReplaced) {
  WriteFile("a.lst", "old text\r\n");
  const std::unique_ptr<HeldInput> input = Hold("a.lst");
  std::unique_ptr<TempFile> temp = CreateTemp(*input);
  ASSERT_NE(temp, nullptr);
  Write(temp.get(), "new text\r\n");
  WriteFile("a.lst", "old text\r\nand more\r\n");
  EXPECT_EQ(temp->MoveInto("a.lst", *input).kind,
            MoveOutcome::Kind::TargetChanged);
  EXPECT_EQ(ReadFile("a.lst"), "old text\r\nand more\r\n");
  EXPECT_FALSE(vunda_test::Exists("vunda.tmp"));
}

// The temp file is locked for as long as the run holds it, and free once
// it goes; an empty one goes with it, one with text stays.
TEST_F(RealFileSystemTest, TempFileLockEndsWithTheTempFile) {
  WriteFile("a.lst", "text\r\n");
  for (const std::string text : {"", "converted\r\n"}) {
    SCOPED_TRACE(text.empty() ? "empty" : "with text");
    std::unique_ptr<TempFile> temp = CreateTemp(*Hold("a.lst"));
    ASSERT_NE(temp, nullptr);
    Write(temp.get(), text);
    EXPECT_FALSE(Unlocked("vunda.tmp"));
    temp.reset();
    EXPECT_EQ(vunda_test::Exists("vunda.tmp"), !text.empty());
    if (!text.empty()) {
      EXPECT_TRUE(Unlocked("vunda.tmp"));
      EXPECT_EQ(ReadFile("vunda.tmp"), text);
    }
  }
}

// A named output is locked from its opening until it is closed.
TEST_F(RealFileSystemTest, OutputIsLockedUntilClosed) {
  std::unique_ptr<OpenedOutput> opened =
      files_.OpenOutput("out.lst", &waits_).file;
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(Unlocked("out.lst"));
  std::unique_ptr<OutputFile> output = opened->Empty().file;
  ASSERT_NE(output, nullptr);
  opened.reset();
  EXPECT_FALSE(Unlocked("out.lst"));
  EXPECT_EQ(output->Close(), 0);
  EXPECT_TRUE(Unlocked("out.lst"));
  EXPECT_TRUE(waits_.names.empty()) << "nobody else held it";
}

// Another run holds the output, longer than a second, and moves it away
// before it lets go: the waiting run says once that it waits, then writes
// the file that the name leads to, not that one.
TEST_F(RealFileSystemTest, OutputWhoseNameMovedOnIsOpenedAgain) {
  WriteFile("out.lst", "another run's text\r\n");
  const int holder = open("out.lst", O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(vunda_test::LockWholeFile(holder, true));
  std::unique_ptr<OpenedOutput> opened;
  std::thread waiting(
      [&] { opened = files_.OpenOutput("out.lst", &waits_).file; });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(rename("out.lst", "moved.lst"), 0);
  close(holder);
  waiting.join();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Facts().inode, StatOf("out.lst").st_ino);
  EXPECT_NE(opened->Facts().inode, StatOf("moved.lst").st_ino);
  EXPECT_EQ(ReadFile("moved.lst"), "another run's text\r\n");
  EXPECT_EQ(waits_.names, std::vector<std::string>{"out.lst"});
}

// Which paths could create the working directory's entry vunda.tmp: its
// own name by any path, and links that lead there, dangling or not.
TEST_F(RealFileSystemTest, PathsThatReachTheTempEntry) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(symlink("vunda.tmp", "direct.lnk"), 0);
  ASSERT_EQ(symlink("direct.lnk", "chain.lnk"), 0);
  ASSERT_EQ(symlink("../vunda.tmp", "sub/up.lnk"), 0);
  ASSERT_EQ(symlink("sub/vunda.tmp", "elsewhere.lnk"), 0);
  ASSERT_EQ(symlink("loop.lnk", "loop.lnk"), 0);
  const struct {
    std::string path;
    bool reaches;
  } cases[] = {
      {"vunda.tmp", true},        {"./vunda.tmp", true},
      {dir_ / "vunda.tmp", true}, {"sub/../vunda.tmp", true},
      {"direct.lnk", true},       {"chain.lnk", true},
      {"sub/up.lnk", true},       {"sub/vunda.tmp", false},
      {"elsewhere.lnk", false},   {"other.tmp", false},
      {"loop.lnk", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(files_.ReachesWorkingDirectoryEntry(c.path, "vunda.tmp"),
              c.reaches)
        << c.path;
}

}  // namespace
}  // namespace vunda
