#include "driver/run_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "linefile/fake_worker.h"
#include "platform/fake_console.h"
#include "platform/fake_file_system.h"
#include "tests/support/listing.h"

namespace vunda {
namespace {

using vunda_test::kNotice;

// 40 ordinary lines of 64 bytes with their CR LF: they pass unchanged, and
// every few lines complete one write unit, so the line at which each read
// and write happens is known in advance.
constexpr int kLines = 40;
constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kUnit = LineWriter::kWriteUnit;
static_assert(kUnit % kLineBytes == 0 && kLines * kLineBytes % kUnit == 0);
constexpr int kLinesPerUnit = kUnit / kLineBytes;
constexpr std::size_t kReadChunk = 640;  // ten lines a read
constexpr int kReads = kLines * kLineBytes / kReadChunk + 1;  // + end of file
constexpr int kWrites = kLines * kLineBytes / kUnit;

std::string OrdinaryListing() {
  std::string listing;
  for (int i = 1; i <= kLines; ++i) {
    char line[kLineBytes + 1];
    std::snprintf(line, sizeof line, "* line %02d %-52s\r\n", i,
                  "of an ordinary listing, copied as it is");
    listing += line;
  }
  return listing;
}

struct RunRecord {
  int status;
  std::string report;   // standard output
  std::string warning;  // standard error: a reason, a warning, a wait
};

std::string ReadBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
    text.append(buffer, n);
  std::fclose(file);
  return text;
}

RunRecord RunWith(FakeFileSystem* files, FakeConsole* console,
                  const std::vector<std::string>& args,
                  Worker* writer_thread = nullptr,
                  std::uint64_t smallest_written_behind = 0) {
  const StandardStreams streams{std::tmpfile(), std::tmpfile()};
  RunDriver driver(
      {console, files, streams, writer_thread, smallest_written_behind});
  const int status = driver.Run(args);
  return {status, ReadBack(streams.output), ReadBack(streams.error)};
}

struct FaultPoint {
  std::string name;
  FaultPlan plan;
  int status;
  unsigned operation;
  int line;
  std::size_t bytes_written_out;
};

// Every read, every write (failing, or carried out only in part before
// the disk fills) and both closes, each failing in turn.
std::vector<FaultPoint> AllFaultPoints() {
  std::vector<FaultPoint> points;
  for (int n = 1; n <= kReads; ++n) {
    FaultPlan plan;
    plan.fail_read = n;
    plan.code = 162;  // a device fault
    const int lines_done = (n - 1) * kReadChunk / kLineBytes;
    // Only complete units leave before a read.
    points.push_back({"read " + std::to_string(n), plan, 162, 1, lines_done + 1,
                      lines_done * kLineBytes / kUnit * kUnit});
  }
  for (int n = 1; n <= kWrites; ++n) {
    FaultPlan plan;
    plan.fail_write_at = (n - 1) * kUnit;
    plan.code = 5;
    points.push_back({"write " + std::to_string(n), plan, 5, 2,
                      kLinesPerUnit * n, (n - 1) * kUnit});
    FaultPlan partial;
    partial.fail_write_at = (n - 1) * kUnit + 10;
    partial.code = 28;
    points.push_back({"partial write " + std::to_string(n), partial, 101, 2,
                      kLinesPerUnit * n, (n - 1) * kUnit + 10});
  }
  FaultPlan input_close;
  input_close.input_close_code = 9;
  points.push_back(
      {"input close", input_close, 9, 3, kLines, kLines * kLineBytes});
  FaultPlan output_close;
  output_close.output_close_code = 150;
  points.push_back(
      {"output close", output_close, 150, 4, kLines, kLines * kLineBytes});
  return points;
}

TEST(RunDriverFaultTest, EveryFailingOperationStopsTheRunSafely) {
  const std::string listing = OrdinaryListing();
  int tried = 0;
  LateWorker late_worker;
  for (Worker* writer_thread :
       {static_cast<Worker*>(nullptr), static_cast<Worker*>(&late_worker)}) {
    for (bool in_place : {true, false}) {
      for (const FaultPoint& point : AllFaultPoints()) {
        SCOPED_TRACE(point.name + (in_place ? ", in place" : ", named output") +
                     (writer_thread ? ", written behind" : ""));
        FakeFileSystem files;
        files.read_chunk = kReadChunk;
        files.Add("a.lst", listing);
        files.faults = point.plan;
        FakeConsole console;
        const std::string output = in_place ? "vunda.tmp" : "b.lst";
        const RunRecord run =
            RunWith(&files, &console,
                    in_place ? std::vector<std::string>{"a.lst"}
                             : std::vector<std::string>{"a.lst", "b.lst"},
                    writer_thread);
        char report[64];
        std::snprintf(report, sizeof report,
                      "Runtime error %03d at %04X:%04X.\r\n", point.status,
                      point.operation, point.line);
        EXPECT_EQ(run.status, point.status);
        EXPECT_EQ(run.report, report);
        EXPECT_EQ(console.screen, "");
        EXPECT_EQ(files.files["a.lst"].content, listing);
        EXPECT_TRUE(files.moves.empty()) << files.moves.front();
        // Only what was written out before the failure reached the output.
        EXPECT_EQ(files.files[output].content,
                  listing.substr(0, point.bytes_written_out));
        ++tried;
      }
    }
  }
  std::cout << "fault points tried: " << tried
            << ", each stopped with its report, input unchanged, nothing "
               "moved\n";
}

// The output is written behind the conversion only when the input is a
// regular file, since any other input may wait for more and every complete
// unit must be out before it does, and one of at least the size given.
TEST(RunDriverTest, WritesBehindOnlyARegularFileOfTheSizeGiven) {
  std::string listing;
  while (listing.size() < 3 * LineWriter::kBatchBytes)
    listing += OrdinaryListing();
  const struct {
    const char* name;
    bool regular;
    std::uint64_t smallest_written_behind;
    bool behind;
  } cases[] = {
      {"regular file", true, 0, true},
      {"regular file of the smallest size", true, listing.size(), true},
      {"regular file a byte too small", true, listing.size() + 1, false},
      {"pipe", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    files.Add("a.lst", listing);
    files.files["a.lst"].facts.regular = c.regular;
    FakeConsole console;
    LateWorker writer_thread;
    const RunRecord run = RunWith(&files, &console, {"a.lst", "b.lst"},
                                  &writer_thread, c.smallest_written_behind);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(files.files["b.lst"].content, listing);
    EXPECT_EQ(writer_thread.started() > 0, c.behind);
  }
}

// An I/O stop with code 1 (EPERM) exits 1 as the notice does; the report
// on standard output, and no notice, tells them apart.
TEST(RunDriverFaultTest, StopWithCodeOneIsToldApartByItsReport) {
  FakeFileSystem files;
  files.Add("a.lst", OrdinaryListing());
  files.faults.fail_write_at = 0;
  files.faults.code = 1;
  FakeConsole console;
  const RunRecord run = RunWith(&files, &console, {"a.lst", "b.lst"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report,
            IoStopReport({IoOperation::WriteOutput, 1, kLinesPerUnit}));
  EXPECT_EQ(console.screen, "");
}

TEST(RunDriverTest, InPlaceRunMovesTheTempFileOverTheInput) {
  FakeFileSystem files;
  files.Add("a.lst", OrdinaryListing());
  FakeConsole console;
  EXPECT_EQ(RunWith(&files, &console, {"a.lst"}).status, 0);
  EXPECT_EQ(files.moves, std::vector<std::string>{"vunda.tmp -> a.lst"});
  EXPECT_EQ(files.files["a.lst"].content, OrdinaryListing());
  EXPECT_EQ(files.files.count("vunda.tmp"), 0u);
}

// Every other in-place run in the directory waits for the temp file's
// lock, and a run into the input for its hold, so the notice never waits
// for its key while holding either.
TEST(RunDriverTest, FailedMoveShowsNoticeAndKeepsBothTexts) {
  FakeFileSystem files;
  files.Add("a.lst", "QKEY\r\nqKEY\r\n");
  files.refuse_moves = true;
  FakeConsole console(FakeConsole::BreakAt::Never, &files.held);
  const RunRecord run = RunWith(&files, &console, {"a.lst"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(console.screen, kNotice);
  EXPECT_EQ(console.key_waits, 1);
  EXPECT_FALSE(console.waited_holding_lock);
  EXPECT_EQ(files.files["a.lst"].content, "QKEY\r\nqKEY\r\n");
  EXPECT_EQ(files.files["vunda.tmp"].content, "QKEY\r\n");
}

struct IdentityCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> moves;
  std::string converted;  // the name that holds the text afterwards
};

// Which file is written and which name replaced follows from the files
// that the names reach: a.lst, with hard.lst another entry of it and
// soft.lst a link to it, and tmp.lnk a link to the temp file.
TEST(RunDriverTest, DecidesByFileIdentityWhatIsWrittenAndReplaced) {
  const IdentityCase cases[] = {
      {"other file", {"a.lst", "b.lst"}, {}, "b.lst"},
      {"own name", {"a.lst", "a.lst"}, {"vunda.tmp -> a.lst"}, "a.lst"},
      {"temp name", {"a.lst", "vunda.tmp"}, {"vunda.tmp -> a.lst"}, "a.lst"},
      {"temp path", {"a.lst", "./vunda.tmp"}, {"vunda.tmp -> a.lst"}, "a.lst"},
      {"temp link", {"a.lst", "tmp.lnk"}, {"vunda.tmp -> a.lst"}, "a.lst"},
      {"hard link",
       {"a.lst", "hard.lst"},
       {"vunda.tmp -> hard.lst"},
       "hard.lst"},
      {"symbolic link",
       {"a.lst", "soft.lst"},
       {"vunda.tmp -> soft.lst"},
       "soft.lst"},
  };
  const std::string listing = OrdinaryListing();
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    files.Add("a.lst", listing);
    files.Link("hard.lst", "a.lst", true);
    files.Link("soft.lst", "a.lst", false);
    files.Add("vunda.tmp", "another run's text");
    files.Link("tmp.lnk", "vunda.tmp", false);
    files.faults.fail_write_at = 0;  // the first write stops the run
    files.faults.code = 5;
    FakeConsole console;
    const RunRecord run = RunWith(&files, &console, c.args);
    EXPECT_EQ(run.status, 5);
    EXPECT_TRUE(files.moves.empty());
    EXPECT_EQ(files.Find("a.lst")->content, listing) << "never emptied";
    files.faults = FaultPlan{};
    files.Add("vunda.tmp", "another run's text");
    EXPECT_EQ(RunWith(&files, &console, c.args).status, 0);
    EXPECT_EQ(files.moves, c.moves);
    EXPECT_EQ(files.Find(c.converted)->content, listing);
  }
}

// Where the file system tells no identity (every id 0), no two files are
// taken for one: an older temp file is not every input, and a named output
// is not the input, unless their full paths are one; the move goes by the
// name, the size and the times.
TEST(RunDriverTest, FilesWithoutIdentityAreToldByTheirPaths) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> moves;
    std::string converted;  // the name that holds the text afterwards
    std::string kept;       // the name that keeps the old text
  } cases[] = {
      {"in place", {"a.lst"}, {"vunda.tmp -> a.lst"}, "a.lst", "b.lst"},
      {"named output", {"a.lst", "b.lst"}, {}, "b.lst", "a.lst"},
      {"another name of the input",
       {"a.lst", "hard.lst"},
       {"vunda.tmp -> hard.lst"},
       "hard.lst",
       "a.lst"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    files.identities_unknown = true;
    files.Add("a.lst", vunda_test::kListing);
    files.Add("b.lst", vunda_test::kListing);
    files.Link("hard.lst", "a.lst", true);
    files.Add("vunda.tmp", "an older run's text");
    FakeConsole console;
    const RunRecord run = RunWith(&files, &console, c.args);
    EXPECT_EQ(run.status, 0) << run.warning;
    EXPECT_EQ(files.moves, c.moves);
    EXPECT_EQ(files.Find(c.converted)->content, vunda_test::kInterleaved);
    EXPECT_EQ(files.Find(c.kept)->content, vunda_test::kListing);
  }
}

// The names are looked up before anything is opened, and the files they
// reach decide again once opened: another process may have put a link to
// the input under the output's name meanwhile.
TEST(RunDriverTest, OpenedOutputDecidesAgain) {
  const std::string listing = OrdinaryListing();
  FakeFileSystem files;
  files.Add("a.lst", listing);
  files.before_open_output = [&] { files.Link("b.lst", "a.lst", true); };
  files.faults.fail_write_at = 0;  // the first write stops the run
  files.faults.code = 5;
  FakeConsole console;
  EXPECT_EQ(RunWith(&files, &console, {"a.lst", "b.lst"}).status, 5);
  EXPECT_EQ(files.Find("a.lst")->content, listing) << "never emptied";
}

// The output's name comes to lead to the temp file between its look-up
// and its opening: the run converts in place, having let go of the file
// it opened, so that it never waits for its own lock on the temp file.
TEST(RunDriverTest, OpenedOutputThatIsTheTempFileIsLetGo) {
  const std::string listing = OrdinaryListing();
  FakeFileSystem files;
  files.Add("a.lst", listing);
  files.before_open_output = [&] { files.Link("b.lst", "vunda.tmp", false); };
  FakeConsole console;
  const RunRecord run = RunWith(&files, &console, {"a.lst", "b.lst"});
  EXPECT_EQ(run.status, 0) << run.warning;
  EXPECT_EQ(files.moves, std::vector<std::string>{"vunda.tmp -> a.lst"});
  EXPECT_EQ(files.Find("a.lst")->content, listing);
}

// A symbolic link under the temp file's name is not the temp file: the
// file it points to is an input or output like any other.
TEST(RunDriverTest, LinkUnderTheTempNameIsNotTheTempFile) {
  const std::string listing = OrdinaryListing();
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* linked;
    std::vector<std::string> moves;
  } cases[] = {
      {"to the input", {"a.lst"}, "a.lst", {"vunda.tmp -> a.lst"}},
      {"to the output", {"a.lst", "b.lst"}, "b.lst", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    files.Add("a.lst", listing);
    files.Add("b.lst", "");
    files.Link("vunda.tmp", c.linked, false);
    FakeConsole console;
    EXPECT_EQ(RunWith(&files, &console, c.args).status, 0);
    EXPECT_EQ(files.moves, c.moves);
    EXPECT_EQ(files.Find(c.args.back())->content, listing);
  }
}

// Once the text is moved into place the run is complete, even when the
// move could not be made durable: a second run would undo it. A target
// that changed since it was read is left as it now is.
TEST(RunDriverTest, EndsByWhatTheMoveDid) {
  FakeFileSystem files;
  files.Add("a.lst", OrdinaryListing());
  files.move_flush_error = 5;
  FakeConsole console;
  const RunRecord durable_unknown = RunWith(&files, &console, {"a.lst"});
  EXPECT_EQ(durable_unknown.status, 0);
  EXPECT_NE(durable_unknown.warning.find("a.lst"), std::string::npos);
  EXPECT_NE(durable_unknown.warning.find(SystemErrorText(5)),
            std::string::npos);
  EXPECT_EQ(console.screen, "");
  EXPECT_EQ(files.moves, std::vector<std::string>{"vunda.tmp -> a.lst"});

  files.move_flush_error = 0;
  files.move_access_error = 5;
  const RunRecord admits_owner_only = RunWith(&files, &console, {"a.lst"});
  EXPECT_EQ(admits_owner_only.status, 0);
  EXPECT_NE(admits_owner_only.warning.find("access list"), std::string::npos);
  EXPECT_EQ(console.screen, "");
  EXPECT_EQ(files.moves.size(), 2u);

  files.move_access_error = 0;
  files.before_move = [&] { files.files["a.lst"].content += "appended\r\n"; };
  const RunRecord changed = RunWith(&files, &console, {"a.lst"});
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(console.screen, kNotice);
  EXPECT_EQ(files.files["a.lst"].content, OrdinaryListing() + "appended\r\n");
  EXPECT_EQ(files.files.count("vunda.tmp"), 0u);
  EXPECT_EQ(files.moves.size(), 2u);
}

// Every notice comes after one line on standard error that names what
// failed, the file and the system's words for why.
TEST(RunDriverTest, EveryNoticeComesWithItsReason) {
  enum Setup {
    kNone,
    kRefuseCreation,
    kRefuseMoves,
    kPipe,
    kChanged,
    kOwnerRefused
  };
  const struct {
    std::vector<std::string> args;
    Setup setup;
    std::vector<std::string> named;  // what the line says, among others
  } cases[] = {
      {{}, kNone, {"no input"}},
      {{"a.lst", "b.lst", "c.lst"}, kNone, {"too many names"}},
      {{"missing.lst"}, kNone, {"'missing.lst'", SystemErrorText(ENOENT)}},
      {{"a.lst", "b.lst"},
       kRefuseCreation,
       {"'b.lst'", SystemErrorText(EACCES)}},
      {{"a.lst"}, kRefuseCreation, {"vunda.tmp", SystemErrorText(EACCES)}},
      {{"a.lst"},
       kRefuseMoves,
       {"'a.lst'", "another file system", SystemErrorText(EXDEV)}},
      {{"pipe"}, kPipe, {"'pipe'", "not a regular file"}},
      {{"vunda.tmp"}, kNone, {"'vunda.tmp'", "temporary file"}},
      {{"a.lst"}, kChanged, {"'a.lst'", "changed"}},
      {{"a.lst"},
       kOwnerRefused,
       {"'a.lst'", "owner (uid 2501)", SystemErrorText(EDQUOT)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named.front());
    FakeFileSystem files;
    files.Add("a.lst", OrdinaryListing());
    files.Add("pipe", "");
    files.files["pipe"].facts.regular = false;
    files.Add("vunda.tmp", OrdinaryListing());
    files.refuse_creation = c.setup == kRefuseCreation;
    files.refuse_moves = c.setup == kRefuseMoves;
    if (c.setup == kChanged)
      files.before_move = [&] { files.files["a.lst"].content += "more"; };
    files.files["a.lst"].facts.owner = 2501;
    files.move_owner_error = c.setup == kOwnerRefused ? EDQUOT : 0;
    FakeConsole console;
    const RunRecord run = RunWith(&files, &console, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(console.screen, kNotice);
    ASSERT_EQ(run.warning.rfind("vunda: ", 0), 0u) << run.warning;
    EXPECT_EQ(run.warning.find('\n'), run.warning.size() - 1);
    for (const std::string& word : c.named)
      EXPECT_NE(run.warning.find(word), std::string::npos) << run.warning;
  }
}

// A run kept waiting for another's lock says so on standard error.
TEST(RunDriverTest, SaysSoWhenItWaitsForAnotherRun) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a.lst"},
        std::vector<std::string>{"a.lst", "b.lst"}}) {
    FakeFileSystem files;
    files.Add("a.lst", OrdinaryListing());
    files.held_by_another_run = true;
    FakeConsole console;
    const RunRecord run = RunWith(&files, &console, args);
    EXPECT_EQ(run.status, 0);
    const std::string waited_for = args.size() == 1 ? "vunda.tmp" : "b.lst";
    EXPECT_NE(run.warning.find("'" + waited_for + "'"), std::string::npos)
        << run.warning;
  }
}

struct BreakCase {
  const char* name;
  FakeConsole::BreakAt when;
  std::vector<std::string> args;
  FaultPlan faults;
  std::string screen;
  int key_waits;
  std::vector<std::string> moves;
};

// A break is only noted; the run acts on it at the first moment it
// reaches: right after the next text on the screen, during the key wait,
// or at the end of the process. Acting on it drops the keys typed ahead,
// shows ^C and ends with 255; a complete run has done all its work by
// then, and the I/O stop's report is not written.
TEST(RunDriverTest, ActsOnABreakAtTheFirstMomentItReaches) {
  const std::string first_line = kNotice.substr(0, kNotice.find('\n') + 1);
  FaultPlan failing_write;
  failing_write.fail_write_at = 0;
  failing_write.code = 5;
  using At = FakeConsole::BreakAt;
  const BreakCase cases[] = {
      {"after the notice's first line",
       At::FirstWrite,
       {"missing.lst"},
       {},
       first_line + "^C\r\n",
       0,
       {}},
      {"during the key wait",
       At::KeyWait,
       {"missing.lst"},
       {},
       kNotice + "^C\r\n",
       1,
       {}},
      {"end of a run in place",
       At::Start,
       {"a.lst"},
       {},
       "^C\r\n",
       0,
       {"vunda.tmp -> a.lst"}},
      {"end of a run into a file",
       At::Start,
       {"a.lst", "b.lst"},
       {},
       "^C\r\n",
       0,
       {}},
      {"at the I/O stop",
       At::Start,
       {"a.lst", "b.lst"},
       failing_write,
       "^C\r\n",
       0,
       {}},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    files.Add("a.lst", OrdinaryListing());
    files.faults = c.faults;
    FakeConsole console(c.when);
    const RunRecord run = RunWith(&files, &console, c.args);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(console.screen, c.screen);
    EXPECT_EQ(console.key_waits, c.key_waits);
    EXPECT_EQ(console.discards, 1);
    EXPECT_EQ(files.moves, c.moves);
    if (c.args.size() == 2 && !c.faults.fail_write_at) {
      EXPECT_EQ(files.files["b.lst"].content, OrdinaryListing());
    }
  }
}

TEST(RunDriverTest, UncreatableOutputShowsNoticeBeforeAnyRead) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a.lst"},
        std::vector<std::string>{"a.lst", "b.lst"}}) {
    FakeFileSystem files;
    files.Add("a.lst", "x\r\n");
    files.refuse_creation = true;
    files.faults.fail_read = 1;  // reading would stop the run instead
    files.faults.code = 5;
    FakeConsole console;
    const RunRecord run = RunWith(&files, &console, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(console.screen, kNotice);
    EXPECT_TRUE(files.moves.empty());
  }
}

}  // namespace
}  // namespace vunda
