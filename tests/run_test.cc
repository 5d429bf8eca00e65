// The command line and the files of a run, end to end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/child_process.h"
#include "tests/fifo_feed.h"
#include "tests/run_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/listing.h"
#include "tests/support/poll_until.h"
#include "tests/support/scratch_dir.h"
#include "tests/temp_file_lock.h"

namespace vunda_test {
namespace {

using RunTest = RunInScratchDir;

struct InPlaceCase : NamedCase {
  std::vector<std::string> args;
  std::string expected;
};

class InPlaceTest : public RunTest,
                    public testing::WithParamInterface<InPlaceCase> {};

TEST_P(InPlaceTest, ConvertsInputAndLeavesNoTempFile) {
  WriteFile(At("a.lst"), kListing);
  ExpectCompleteRun(Run(GetParam().args));
  EXPECT_EQ(ReadFile(At("a.lst")), GetParam().expected);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, InPlaceTest,
    testing::Values(
        InPlaceCase{{"OneName"}, {"a.lst"}, kInterleaved},
        InPlaceCase{{"SameNameTwice"}, {"a.lst", "a.lst"}, kInterleaved},
        InPlaceCase{{"BlockSwitch"}, {"a.lst", "/err"}, kBlock},
        InPlaceCase{
            {"ThirdArgumentIgnored"}, {"a.lst", "/err", "b.lst"}, kBlock},
        InPlaceCase{
            {"TempNameAsOutput"}, {"a.lst", "vunda.tmp"}, kInterleaved}),
    CaseName());

// Nothing is cut: not lines of any length, nor long names.
TEST_F(RunTest, LongLinesSurviveAnInPlaceRun) {
  std::string lf_only;
  for (int i = 0; i < 20000; ++i)
    lf_only += "line " + std::to_string(i) + "\n";
  const std::string long_line(70000, 'x');
  const std::string listing = "* head\r\n" + lf_only + "\r\n" + long_line;
  WriteFile(At("a.lst"), listing);
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")), listing + "\r\n");
}

TEST_F(RunTest, LongFileNamesAreUsedWhole) {
  std::string dir = dir_.path();
  std::string relative;
  for (int depth = 0; depth < 3; ++depth) {
    const std::string part = std::string(100, 'd') + std::to_string(depth);
    relative += part + "/";
    dir += "/" + part;
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  }
  WriteFile(dir + "/in.lst", kListing);
  ASSERT_GT(relative.size() + 7, 255u);
  ExpectCompleteRun(Run({relative + "in.lst", relative + "out.lst"}));
  EXPECT_EQ(ReadFile(dir + "/out.lst"), kInterleaved);
  ExpectCompleteRun(Run({relative + "in.lst", "/err"}));
  EXPECT_EQ(ReadFile(dir + "/in.lst"), kBlock);
}

TEST_F(RunTest, NamedOutputLeavesInputAlone) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("b.lst"), std::string(5000, 'x'));  // emptied, rewritten
  ExpectCompleteRun(Run({"a.lst", "b.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  EXPECT_EQ(ReadFile(At("b.lst")), kInterleaved);
}

// A new or empty output is written as it is, never truncated first (which
// would make its close flush everything written); one with text in it is
// emptied and rewritten.
TEST_F(RunTest, OnlyAnOutputWithTextIsEmptied) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("empty.lst"), "");
  WriteFile(At("full.lst"), std::string(5000, 'x'));
  const struct {
    const char* output;
    bool emptied;
  } cases[] = {{"new.lst", false}, {"empty.lst", false}, {"full.lst", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string log = At(std::string(c.output) + ".calls");
    Launch launch({"a.lst", c.output}, dir_.path());
    PreloadFaultShim(&launch, {"VUNDA_SHIM_LOG=" + log});
    ExpectCompleteRun(RunVunda(launch));
    EXPECT_EQ(ReadFile(At(c.output)), kInterleaved);
    EXPECT_EQ(ReadFile(log).find("ftruncate ") != std::string::npos, c.emptied);
  }
}

// "/ERR" is not the switch but an output name, a path from the root: it is
// created there where the user may (root), and fails like any output that
// cannot be created elsewhere. The input is never converted in place.
TEST_F(RunTest, UpperCaseSwitchIsAnOutputName) {
  if (Exists("/ERR"))
    GTEST_SKIP() << "/ERR exists already; not touching it";
  WriteFile(At("a.lst"), kListing);
  if (CanRunAsNobody()) {
    GiveToNobody(dir_.path());
    GiveToNobody(At("a.lst"));
    Launch launch({"a.lst", "/ERR"}, dir_.path());
    launch.as_nobody = true;
    ExpectNotice(RunVunda(launch));
    EXPECT_FALSE(Exists("/ERR"));
    EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  }
  const Outcome outcome = Run({"a.lst", "/ERR"});
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  if (Exists("/ERR")) {
    ExpectCompleteRun(outcome);
    EXPECT_EQ(ReadFile("/ERR"), kInterleaved);
    unlink("/ERR");
  } else {
    ExpectNotice(outcome);
  }
}

// The help fits a terminal (24 lines of 80 columns) and says what a user
// at the prompt needs: the three forms, that further names are refused,
// the notice, every exit status and where the manual is.
TEST_F(RunTest, AnswersHelpAndVersionAsTheSoleArgument) {
  for (const char* flag : {"--help", "-h"}) {
    const Outcome help = Run({flag});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.out.rfind("Usage: vunda INPUT [OUTPUT | /err]\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    const std::vector<std::string> lines = Lines(help.out);
    EXPECT_LE(lines.size(), 24u);
    for (const std::string& line : lines)
      EXPECT_LE(line.size(), 80u) << line;
    for (const char* said :
         {"vunda INPUT ", "vunda INPUT /err", "vunda INPUT OUTPUT",
          "further names are refused", "for f in *.lst; do vunda \"$f\"; done",
          "notice", "0 done", "1 the notice", "101",
          "150, 152, 162 a\ndevice fault", "203", "255",
          "man vunda"})
      EXPECT_NE(help.out.find(said), std::string::npos) << said;
  }
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, std::string("vunda ") + VUNDA_VERSION + "\n");
}

TEST_F(RunTest, FileNamedLikeAnOptionIsStillConverted) {
  WriteFile(At("--help"), kListing);
  ExpectCompleteRun(Run({"--help", "out.lst"}));
  EXPECT_EQ(ReadFile(At("out.lst")), kInterleaved);
  ExpectCompleteRun(Run({"./--help"}));
  EXPECT_EQ(ReadFile(At("--help")), kInterleaved);
  ExpectNotice(Run({"--version", "out.lst"}));  // no file of that name
}

TEST_F(RunTest, StaleTempFileIsOverwritten) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("vunda.tmp"), std::string(100000, 's'));
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")), kInterleaved);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
}

TEST_F(RunTest, EmptyInputGivesEmptyOutput) {
  WriteFile(At("a.lst"), "");
  WriteFile(At("c.lst"), "");
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")), "");
  ExpectCompleteRun(Run({"c.lst", "d.lst"}));
  EXPECT_EQ(ReadFile(At("d.lst")), "");
}

TEST_F(RunTest, CtrlZEndsTheInput) {
  WriteFile(At("a.lst"),
            "one\r\ntwo\x1a"
            "three\r\n");
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")), "one\r\ntwo\r\n");
}

TEST_F(RunTest, OutputFeedsALaterRunBack) {
  WriteFile(At("a.lst"), kInterleaved);
  ExpectCompleteRun(Run({"a.lst", "b.lst"}));
  // The split pair joins again; the joined pair splits again.
  EXPECT_EQ(ReadFile(At("b.lst")), kListing);
}

// A file whose lines end in LF alone would be one long line, its first
// record's fields moved to its end: it is refused before anything is
// written or set up, in place or into a named output. An older vunda.tmp
// stays as it is, and no run's lock on it is waited for; the reason shows
// a name that could drive the terminal escaped.
TEST_F(RunTest, LfOnlyFileIsRefused) {
  const std::string lf_only =
      Record('Q', kKey42, Fields("123456"), " tail") + "\nend\n";
  const struct {
    std::string input;
    std::string shown;
  } names[] = {{"lf.lst", "'lf.lst'"}, {"l\x1b[2Jf.lst", "$'l\\e[2Jf.lst'"}};
  TempFileLock older(dir_.path(), "another run's text");
  for (const auto& name : names) {
    for (const bool in_place : {true, false}) {
      SCOPED_TRACE(name.shown + (in_place ? " in place" : " into out.lst"));
      WriteFile(At(name.input), lf_only);
      std::vector<std::string> args = {name.input};
      if (!in_place)
        args.push_back("out.lst");
      ExpectNotice(Run(args), Reason("cannot convert " + name.shown +
                                     ": its lines end in LF alone, not CR LF "
                                     "(convert it with unix2dos first)"));
      EXPECT_EQ(ReadFile(At(name.input)), lf_only);
      EXPECT_FALSE(Exists(At("out.lst")));
      EXPECT_EQ(ReadFile(At("vunda.tmp")), "another run's text");
    }
  }
}

// The remedy the README gives for an LF-only file, which needs nothing
// beyond the base system, makes it a listing that converts.
TEST_F(RunTest, LfOnlyFileConvertsOnceItsLinesEndInCrLf) {
  WriteFile(At("lf.lst"),
            Record('Q', kKey42, Fields("123456"), " tail") + "\nend\n");
  ASSERT_EQ(
      std::system(
          ("cd '" + dir_.path() + "' && sed -i 's/$/\r/' lf.lst").c_str()),
      0);
  ExpectCompleteRun(Run({"lf.lst"}));
  EXPECT_EQ(ReadFile(At("lf.lst")),
            Record('Q', kKey42, Fields("135"), " tail") + "\r\n" +
                Record('q', kKey42, Fields("246")) + "\r\nend\r\n");
}

// A record line is wide from 79 bytes on, its CR LF not counted: a narrow
// line padded with spaces to 79 is split, one padded to 78 is an ordinary
// line and copied. The README's remedy, trimming the spaces at the end of
// record lines, makes the padded pair narrow again, so it joins.
TEST_F(RunTest, TrailingSpacesMakeANarrowLineWide) {
  const std::string upper = Record('Q', kKey42, Fields("135"));  // 56 bytes
  const std::string lower = Record('q', kKey42, Fields("246"));
  const std::string padded_79 = upper + std::string(23, ' ');
  const std::string padded_78 = upper + std::string(22, ' ');
  WriteFile(At("a.lst"), padded_79 + "\r\n" + padded_78 + "\r\n");
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")),
            Record('Q', kKey42, Fields("15"), std::string(9, ' ')) + "\r\n" +
                Record('q', kKey42, Fields("3"), std::string(14, ' ')) +
                "\r\n" + padded_78 + "\r\n");

  WriteFile(At("pair.lst"), padded_79 + "\r\n" + lower + "   \r\n");
  ASSERT_EQ(std::system(("cd '" + dir_.path() +
                         "' && sed -i '/^[QRqr]/s/ *\r$/\r/' pair.lst")
                            .c_str()),
            0);
  ExpectCompleteRun(Run({"pair.lst"}));
  EXPECT_EQ(ReadFile(At("pair.lst")),
            Record('Q', kKey42, Fields("123456")) + "\r\n");
}

struct LookAheadCase : NamedCase {
  std::size_t first_cr;  // the first CR's byte, counted from 1
  bool refused;
};

class LookAheadTest : public RunTest,
                      public testing::WithParamInterface<LookAheadCase> {};

// A file counts as LF-only when its first line holds an LF and its first
// 64 KiB hold no CR: a first CR at the 65,536th byte is seen, also when it
// arrives through a pipe in a later read than the bytes before it.
TEST_P(LookAheadTest, LookAheadIsSixtyFourKiB) {
  const LookAheadCase& c = GetParam();
  const std::string head = "*1\n" + std::string(c.first_cr - 4, 'x');
  const std::string text = head + "\r\nend\r\n";
  for (const bool through_pipe : {false, true}) {
    SCOPED_TRACE(through_pipe ? "through a pipe" : "a file");
    std::remove(At("out.lst").c_str());
    Outcome outcome;
    if (through_pipe) {
      FifoFeed feed(At("in.fifo"));
      ChildProcess run({{"in.fifo", "out.lst"}, dir_.path()});
      feed.Open();
      feed.Feed(head);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      feed.Feed("\r\nend\r\n");
      feed.Close();
      outcome = run.Wait();
      std::remove(At("in.fifo").c_str());
    } else {
      WriteFile(At("in.lst"), text);
      outcome = Run({"in.lst", "out.lst"});
    }
    if (c.refused) {
      ExpectNotice(outcome);
      EXPECT_FALSE(Exists(At("out.lst")));
    } else {
      ExpectCompleteRun(outcome);
      EXPECT_EQ(ReadFile(At("out.lst")), text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    FirstCr, LookAheadTest,
    testing::Values(LookAheadCase{{"AtTheLastByteLookedAt"}, 65536, false},
                    LookAheadCase{{"OneBytePast"}, 65537, true}),
    CaseName());

// A Ctrl-Z ends the input, so the look-ahead reads a pipe no further: the
// run ends while the pipe's writer still has it open.
TEST_F(RunTest, CtrlZEndsTheLookAheadOfAPipe) {
  FifoFeed feed(At("in.fifo"));
  ChildProcess run({{"in.fifo", "out.lst"}, dir_.path()});
  feed.Open();
  feed.Feed("AB\x1a");
  EXPECT_TRUE(PollUntil([&] { return !run.Running(); }, 1000))
      << "waited for more after the Ctrl-Z";
  feed.Close();
  ExpectCompleteRun(run.Wait());
  EXPECT_EQ(ReadFile(At("out.lst")), "AB\r\n");
}

// A lone LF is part of its line wherever a CR ends lines: inside a later
// line of a CR LF file, or in the first line of a file whose lines end in
// a lone CR.
TEST_F(RunTest, LoneLfInAFileOfCrLineEndsStaysInItsLine) {
  const struct {
    const char* name;
    std::string input;
    std::string output;
  } cases[] = {
      {"CR LF lines", "* head\r\nan\nLF\r\n", "* head\r\nan\nLF\r\n"},
      {"lone CRs", "first\nline\rsecond\r", "first\nline\r\nsecond\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(At("a.lst"), c.input);
    ExpectCompleteRun(Run({"a.lst"}));
    EXPECT_EQ(ReadFile(At("a.lst")), c.output);
  }
}

// What the README's Pitfalls warn of: a byte order mark hides the first
// record's letter, and a narrow line that never pairs moves past the
// lines after it, to the end.
TEST_F(RunTest, ByteOrderMarkAndUnpairedNarrowLineAsThePitfallsSay) {
  const std::string wide = Record('Q', kKey42, Fields("123456"));
  const std::string narrow = Record('q', kKey43, Fields("246"));
  WriteFile(At("a.lst"),
            "\xEF\xBB\xBF" + wide + "\r\n" + narrow + "\r\n* one\r\n* two\r\n");
  ExpectCompleteRun(Run({"a.lst"}));
  EXPECT_EQ(ReadFile(At("a.lst")),
            "\xEF\xBB\xBF" + wide + "\r\n* one\r\n* two\r\n" + narrow + "\r\n");
}

// As a filter: standard input in, standard output out.
TEST_F(RunTest, ConvertsStandardInputToStandardOutput) {
  WriteFile(At("a.lst"), kListing);
  Launch launch({"/dev/stdin", "/dev/stdout"}, dir_.path());
  launch.stdin_path = At("a.lst");
  launch.stdout_path = At("out.lst");
  const Outcome outcome = RunVunda(launch);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(At("out.lst")), kInterleaved);
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
}

struct FailureCase : NamedCase {
  std::vector<std::string> args;
  std::string reason;
};

class FailureTest : public RunTest,
                    public testing::WithParamInterface<FailureCase> {};

// Without a terminal the notice goes to standard error, after the line
// that says what failed and why; nothing waits, and nothing is created,
// changed or removed.
TEST_P(FailureTest, ShowsNoticeAndChangesNothing) {
  WriteFile(At("a.lst"), kListing);
  WriteFile(At("c.lst"), kListing);
  mkdir(At("dir").c_str(), 0755);
  ExpectNotice(Run(GetParam().args), GetParam().reason);
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
  EXPECT_EQ(ReadFile(At("c.lst")), kListing);
  EXPECT_FALSE(Exists(At("vunda.tmp")));
  EXPECT_FALSE(Exists(At("b.lst")));
}

const std::string kNoSuchFile = "No such file or directory";

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    testing::Values(
        FailureCase{{"NoArguments"}, {}, kNoInputNamed},
        FailureCase{{"EmptyInputName"}, {"", "b.lst"}, kNoInputNamed},
        FailureCase{{"MissingInput"},
                    {"missing.lst"},
                    CannotOpenInput("missing.lst", kNoSuchFile)},
        FailureCase{{"MissingInputWithOutput"},
                    {"missing.lst", "b.lst"},
                    CannotOpenInput("missing.lst", kNoSuchFile)},
        FailureCase{{"DirectoryAsInput"},
                    {"dir"},
                    CannotOpenInput("dir", "Is a directory")},
        FailureCase{{"DirectoryAsInputWithOutput"},
                    {"dir", "b.lst"},
                    CannotOpenInput("dir", "Is a directory")},
        FailureCase{{"OutputInMissingDirectory"},
                    {"a.lst", "none/b.lst"},
                    CannotCreateOutput("none/b.lst", kNoSuchFile)},
        FailureCase{{"DirectoryAsOutput"},
                    {"a.lst", "dir"},
                    CannotCreateOutput("dir", "Is a directory")},
        // What a shell makes of `vunda *.lst`: nothing is written over.
        FailureCase{{"ThreeNames"}, {"a.lst", "b.lst", "c.lst"}, kTooManyNames},
        FailureCase{{"SwitchAfterOutput"},
                    {"a.lst", "b.lst", "/err"},
                    kSwitchWithOutput},
        // A name reaches standard error as one line of printable bytes,
        // whatever it holds, and an ordinary one as it is.
        FailureCase{{"NameThatDrivesTheTerminal"},
                    {"x\x1b]0;OWNED\a\x1b[2J.lst"},
                    Reason("cannot open input $'x\\e]0;OWNED\\a\\e[2J.lst': " +
                           kNoSuchFile)},
        FailureCase{{"NameThatForgesALine"},
                    {"a.lst\nvunda: all files converted"},
                    Reason("cannot open input $'a.lst\\nvunda: all files "
                           "converted': " +
                           kNoSuchFile)},
        FailureCase{{"NameOfInvalidUtf8"},
                    {"m\xeb\xf8"
                     "en\xed.lst"},
                    Reason("cannot open input $'m\\xEB\\xF8"
                           "en\\xED.lst': " +
                           kNoSuchFile)},
        FailureCase{{"CzechName"},
                    {"m\xc4\x9b\xc5\x99\x65n\xc3\xad.lst"},
                    CannotOpenInput("m\xc4\x9b\xc5\x99\x65n\xc3\xad.lst",
                                    kNoSuchFile)}),
    CaseName());

// A named pipe as input ends where its first writer closes it: a writer
// that opens it after that end, while the run still has it open, is no
// part of this run's input.
TEST_F(RunTest, NamedPipeInputEndsAtItsFirstEnd) {
  FifoFeed first(At("in.fifo"));
  const ShimPause pause(At("pause"));
  Launch launch{{"in.fifo", "out.lst"}, dir_.path()};
  PreloadFaultShim(&launch, {pause.Setting("VUNDA_SHIM_PAUSE_AT_END")});
  ChildProcess run(launch);
  first.Open();
  first.Feed("AB");
  first.Close();
  ASSERT_TRUE(pause.Reached());
  const int later = open(At("in.fifo").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(later, 0);
  ASSERT_EQ(write(later, "CD\r\n", 4), 4);
  close(later);
  pause.Go();
  ExpectCompleteRun(run.Wait());
  EXPECT_EQ(ReadFile(At("out.lst")), "AB\r\n");
}

// Whoever reads the output sees every unit completed before the run waits
// for more input: here the output while the run waits on its pipe.
TEST_F(RunTest, CompleteUnitsAreWrittenBeforeTheRunWaitsForInput) {
  const std::string first_part = kListing.substr(0, 150);
  const std::string converted_part = kInterleaved.substr(0, kWriteUnit);
  FifoFeed feed(At("input.fifo"));
  ChildProcess child({{"input.fifo", "out.lst"}, dir_.path()});
  feed.Open();
  feed.Feed(first_part);
  PollUntil([&] { return ReadFile(At("out.lst")) == converted_part; }, 1000);
  EXPECT_EQ(ReadFile(At("out.lst")), converted_part);
  EXPECT_TRUE(child.Running());
  feed.Feed(kListing.substr(first_part.size()));
  feed.Close();
  ExpectCompleteRun(child.Wait());
  EXPECT_EQ(ReadFile(At("out.lst")), kInterleaved);
}

TEST_F(RunTest, FullDeviceStopsWithRuntimeError) {
  WriteFile(At("a.lst"), kListing);
  const Outcome outcome = Run({"a.lst", "/dev/full"});
  EXPECT_EQ(outcome.exit_status, 101);
  // The first unit is complete with the split of input line 2.
  EXPECT_EQ(outcome.out, "Runtime error 101 at 0002:0002.\r\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(At("a.lst")), kListing);
}

// The limit falls in the middle of the text (a multiple of the write unit,
// so the write that crosses it is cut at the limit, then fails).
TEST_F(RunTest, FileSizeLimitStopsInPlaceRunAndKeepsInput) {
  const std::string big = LongListing("limit", 8000);
  WriteFile(At("a.lst"), big);
  const long limit = 1 << 20;
  ASSERT_GT(big.size(), 2u * limit);
  const Outcome outcome = RunVunda({{"a.lst"}, dir_.path(), limit});
  EXPECT_EQ(outcome.exit_status, 101);
  EXPECT_EQ(outcome.out.substr(0, 25), "Runtime error 101 at 0002");
  EXPECT_EQ(ReadFile(At("a.lst")), big);
  // What was written out before the failure stays in the temp file,
  // private.
  EXPECT_EQ(ReadFile(At("vunda.tmp")),
            LongListing("limit", 8000, true).substr(0, limit));
  EXPECT_EQ(StatOf(At("vunda.tmp")).st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace vunda_test
