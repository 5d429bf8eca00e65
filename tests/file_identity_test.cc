// Which file a run writes and which name it replaces, decided by the files
// that the names reach rather than by their texts: another path to the
// temp file converts in place, another name of the input's file gets the
// text through the temp file, and the temp file itself is never the input
// of an in-place run.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/child_process.h"
#include "tests/run_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/listing.h"
#include "tests/support/scratch_dir.h"
#include "tests/temp_file_lock.h"

namespace vunda_test {
namespace {

using FileIdentityTest = RunInScratchDir;

// "@" at the start of a name stands for the scratch directory.
std::string Expand(const std::string& name, const ScratchDir& dir) {
  return name[0] == '@' ? dir.path() + name.substr(1) : name;
}

struct TempPathCase : NamedCase {
  std::string output;
};

class TempPathTest : public FileIdentityTest,
                     public testing::WithParamInterface<TempPathCase> {};

// Another run holds the temp file, writing its own text, when this run
// names the temp file by another path as its output: this run waits for
// the lock instead of emptying the other run's text, then converts its
// input in place.
TEST_P(TempPathTest, WaitsForTheLockAndConvertsInPlace) {
  WriteFile(At("small.lst"), kListing);
  TempFileLock lock(dir_.path(), "another run's text");
  ASSERT_EQ(symlink("vunda.tmp", At("soft.tmp").c_str()), 0);
  ChildProcess child(
      {{"small.lst", Expand(GetParam().output, dir_)}, dir_.path()});
  lock.ExpectWaiting(&child, At("small.lst"));
  lock.Release();
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("small.lst")), kInterleaved);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TempPathTest,
    testing::Values(TempPathCase{{"DotSlash"}, "./vunda.tmp"},
                    TempPathCase{{"FullPath"}, "@/vunda.tmp"},
                    TempPathCase{{"SymbolicLink"}, "soft.tmp"}),
    CaseName());

// The temp file of a run in another directory, named as the output, by
// its path or through a link: that run holds it, so this one waits, and
// once the other has moved its text into place, this run writes the file
// that the name then leads to. Neither text is mixed into the other.
TEST_F(FileIdentityTest, AnotherRunsTempFileAsOutputWaitsForThatRun) {
  for (const std::string output : {"../b/vunda.tmp", "link.tmp"}) {
    SCOPED_TRACE(output);
    ScratchDir a(dir_.path());
    const std::string b = a.path() + "/../b";
    ASSERT_EQ(mkdir(b.c_str(), 0755), 0);
    ASSERT_EQ(symlink("../b/vunda.tmp", (a / "link.tmp").c_str()), 0);
    WriteFile(a / "other.lst", kListing);
    const std::string others_text = LongListing("b's own", 100, true);
    TempFileLock lock(b, others_text);
    ChildProcess child({{"other.lst", output}, a.path()});
    lock.ExpectWaiting(&child, a / "other.lst");
    lock.MoveTo(b + "/in.lst");
    lock.Release();
    ExpectCompleteRun(child.Wait());
    EXPECT_EQ(ReadFile(b + "/in.lst"), others_text);
    EXPECT_EQ(ReadFile(b + "/vunda.tmp"), kInterleaved);
    std::filesystem::remove_all(b);
  }
}

// A hard link of the temp file is another path to it too. No run holds a
// file with two names as its temp file, so this one makes a fresh temp
// file, and the linked file is never emptied.
TEST_F(FileIdentityTest, HardLinkOfTheTempFileConvertsInPlace) {
  WriteFile(At("small.lst"), kListing);
  WriteFile(At("vunda.tmp"), "another file's text");
  ASSERT_EQ(link(At("vunda.tmp").c_str(), At("hard.tmp").c_str()), 0);
  ExpectCompleteRun(Run({"small.lst", "hard.tmp"}));
  EXPECT_EQ(ReadFile(At("small.lst")), kInterleaved);
  EXPECT_EQ(ReadFile(At("hard.tmp")), "another file's text");
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

// Without a temp file yet, the output's directory (by its identity, so
// also in a full path) and final name decide; a dangling link under the
// temp file's name is not followed either.
TEST_F(FileIdentityTest, TempFileNamedByPathBeforeItExistsConvertsInPlace) {
  for (const std::string output : {"./vunda.tmp", "@/vunda.tmp"}) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(output + (dangling ? ", dangling link" : ", no entry"));
      WriteFile(At("a.lst"), kListing);
      if (dangling) {
        ASSERT_EQ(symlink("elsewhere.lst", At("vunda.tmp").c_str()), 0);
      }
      ExpectCompleteRun(Run({"a.lst", Expand(output, dir_)}));
      EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
      EXPECT_FALSE(Exists(At("vunda.tmp")));
      EXPECT_FALSE(Exists(At("elsewhere.lst")));
    }
  }
}

// An output that is a dangling link to the temp file's name reaches the
// temp file: decided before anything is created, so nothing is created
// through the link, even when the run is then refused (a pipe as input
// cannot be converted in place).
TEST_F(FileIdentityTest, DanglingLinkToTheTempNameCreatesNothing) {
  ASSERT_EQ(mkfifo(At("input.fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("vunda.tmp", At("out.lnk").c_str()), 0);
  ExpectNotice(Run({"input.fifo", "out.lnk"}),
               NotInPlace("input.fifo", "not a regular file"));
  EXPECT_FALSE(Exists(At("vunda.tmp")));
  WriteFile(At("a.lst"), kListing);
  ExpectCompleteRun(Run({"a.lst", "out.lnk"}));
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

struct OtherNameCase : NamedCase {
  std::vector<std::string> args;
  std::string converted;  // the name that gets the text
  std::string kept;       // the name that keeps the old text
};

class OtherNameTest : public FileIdentityTest,
                      public testing::WithParamInterface<OtherNameCase> {};

// The output is another name of the input's file: the name the user asked
// to receive the text gets it, through the temp file, and the input name
// keeps its old text. Nothing is ever emptied through either name.
TEST_P(OtherNameTest, OutputNameGetsTheTextAndInputNameKeepsItsOwn) {
  const OtherNameCase& c = GetParam();
  WriteFile(At("a.lst"), kListing);
  ASSERT_EQ(link(At("a.lst").c_str(), At("hard.lst").c_str()), 0);
  ASSERT_EQ(symlink("a.lst", At("soft.lst").c_str()), 0);
  ExpectCompleteRun(Run(c.args));
  EXPECT_EQ(ReadFile(At(c.converted)), kInterleaved);
  EXPECT_EQ(ReadFile(At(c.kept)), kListing);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
  struct stat st;
  ASSERT_EQ(lstat(At(c.converted).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "a link named as output is replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Names, OtherNameTest,
    testing::Values(
        OtherNameCase{{"HardLink"}, {"a.lst", "hard.lst"}, "hard.lst", "a.lst"},
        OtherNameCase{
            {"HardLinkAsInput"}, {"hard.lst", "a.lst"}, "a.lst", "hard.lst"},
        OtherNameCase{
            {"SymbolicLink"}, {"a.lst", "soft.lst"}, "soft.lst", "a.lst"},
        OtherNameCase{{"LinkedInputsTarget"},
                      {"soft.lst", "a.lst"},
                      "a.lst",
                      "hard.lst"}),
    CaseName());

// Equal texts, or one path of the input's own entry, still convert the
// input in place.
TEST_F(FileIdentityTest, TheInputsOwnEntryConvertsInPlace) {
  for (const std::string output : {"a.lst", "./a.lst", "@/a.lst"}) {
    SCOPED_TRACE(output);
    WriteFile(At("a.lst"), kListing);
    ExpectCompleteRun(Run({"a.lst", Expand(output, dir_)}));
    EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
    EXPECT_FALSE(Exists(At("vunda.tmp")));
  }
}

// In place on a symbolic link replaces the link by a regular file with
// the text and leaves its target alone, as sed -i does; naming the target
// itself converts the target.
TEST_F(FileIdentityTest, InPlaceOnALinkReplacesTheLink) {
  WriteFile(At("a.lst"), kListing);
  ASSERT_EQ(symlink("a.lst", At("link.lst").c_str()), 0);
  ExpectCompleteRun(Run({"link.lst"}));
  struct stat st;
  ASSERT_EQ(lstat(At("link.lst").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(At("link.lst")), kInterleaved);
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  ExpectCompleteRun(Run({At("a.lst")}));  // what readlink -f names
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
}

struct TempAsInputCase : NamedCase {
  std::vector<std::string> args;
  bool temp_is_link = false;  // vunda.tmp is a link to a.lst
};

class TempAsInputTest : public FileIdentityTest,
                        public testing::WithParamInterface<TempAsInputCase> {};

// The temp file cannot be its own input, by whatever name, and nor can a
// link that stands under its name: refused before anything is touched,
// the link kept.
TEST_P(TempAsInputTest, RefusesBeforeWritingAnything) {
  const TempAsInputCase& c = GetParam();
  if (c.temp_is_link) {
    WriteFile(At("a.lst"), kListing);
    ASSERT_EQ(symlink("a.lst", At("vunda.tmp").c_str()), 0);
  } else {
    WriteFile(At("vunda.tmp"), kListing);
  }
  ASSERT_EQ(symlink("vunda.tmp", At("link.lst").c_str()), 0);
  ExpectNotice(Run(c.args),
               NotInPlace(c.args[0], "it is the temporary file itself"));
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kListing);
  EXPECT_EQ(S_ISLNK(StatOf(At("vunda.tmp")).st_mode), c.temp_is_link);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TempAsInputTest,
    testing::Values(
        TempAsInputCase{{"OwnName"}, {"vunda.tmp"}},
        TempAsInputCase{{"DotSlash"}, {"./vunda.tmp"}},
        TempAsInputCase{{"WithBlockSwitch"}, {"vunda.tmp", "/err"}},
        TempAsInputCase{{"ThroughALink"}, {"link.lst"}},
        TempAsInputCase{{"OutputByAnotherPath"}, {"vunda.tmp", "./vunda.tmp"}},
        TempAsInputCase{{"LinkUnderTheTempName"}, {"vunda.tmp"}, true},
        TempAsInputCase{
            {"LinkUnderTheTempNameByPath"}, {"./vunda.tmp", "/err"}, true}),
    CaseName());

TEST_F(FileIdentityTest, TempFileConvertsIntoAnotherFile) {
  WriteFile(At("vunda.tmp"), kListing);
  ExpectCompleteRun(Run({"vunda.tmp", "out.lst"}));
  EXPECT_EQ(ReadFile(At("out.lst")), kInterleaved);
  EXPECT_EQ(ReadFile(At("vunda.tmp")), kListing);
}

}  // namespace
}  // namespace vunda_test
