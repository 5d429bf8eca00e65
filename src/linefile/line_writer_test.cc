#include "linefile/line_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "linefile/fake_files.h"
#include "linefile/fake_worker.h"
#include "linefile/io_failure.h"
#include "tests/support/case_name.h"

namespace vunda {
namespace {

using vunda_test::CaseName;
using vunda_test::NamedCase;

constexpr std::size_t kUnit = LineWriter::kWriteUnit;

TEST(LineWriterTest, EndsEveryLineWithCrLfAndAddsNothing) {
  FakeOutputFile file;
  LineWriter writer(&file);
  writer.WriteLine("AB");
  writer.WriteLine("");
  writer.WriteLine(std::string("a\nb\0c", 5));
  writer.Close();
  EXPECT_EQ(file.written(), std::string("AB\r\n\r\na\nb\0c\r\n", 13));
  EXPECT_TRUE(file.closed());
}

// Only whole units leave before Close, however many a write carries: when
// the batch is full, and when the complete units are asked for.
TEST(LineWriterTest, OnlyWholeUnitsLeaveBeforeClose) {
  for (std::size_t batch_units :
       {std::size_t{1}, std::size_t{2}, LineWriter::kDefaultBatchUnits}) {
    SCOPED_TRACE(batch_units);
    FakeOutputFile file;
    LineWriter writer(&file, batch_units);
    // Two lines within a unit each, then one longer than two whole units.
    const std::string short_line(kUnit - 30, 'x');
    const std::string long_line(3 * kUnit + 16, 'y');
    const std::string text =
        short_line + "\r\n" + short_line + "\r\n" + long_line + "\r\n";
    writer.WriteLine(short_line);
    writer.WriteLine(short_line);
    writer.WriteLine(long_line);
    EXPECT_EQ(file.written(),
              text.substr(0, file.written().size() / kUnit * kUnit));
    EXPECT_EQ(file.written().size() % kUnit, 0u);
    EXPECT_LE(text.size() - file.written().size(), batch_units * kUnit);
    const std::size_t complete = text.size() / kUnit * kUnit;
    writer.WriteOutCompleteUnits();
    EXPECT_EQ(file.written(), text.substr(0, complete));
    writer.Close();
    EXPECT_EQ(file.written(), text);
    EXPECT_EQ(file.write_sizes().back(), text.size() - complete);
  }
}

// Lines built by an Appender from fixed and free pieces, as the reshaper
// builds them.
struct BuiltLines {
  std::string text;
  std::vector<std::size_t> ends;  // where each line ends, its CR LF included

  // Some short, one longer than the batches of up to three units that the
  // tests use.
  static inline const std::vector<std::size_t> kDefaultTails = {
      0, 5, 40, 0, 3 * kUnit + 44, 17, 1, 2, 3, 90};

  // A line for each of `tails`, that long a free piece between fixed ones.
  explicit BuiltLines(LineWriter* writer,
                      const std::vector<std::size_t>& tails = kDefaultTails) {
    const std::string field(28, 'f');
    for (std::size_t tail : tails) {
      writer->SetInputLine(ends.size() + 1);
      const std::string free(tail, char('a' + ends.size()));
      LineWriter::Appender out(writer);
      out.Fixed<1>("q");
      out.Fixed<13>(field.data());
      out.Bytes(free);
      out.Fixed<28>(field.data());
      out.Fixed<14>(field.data());
      out.EndLine();
      text += "q" + field.substr(0, 13) + free + field + field.substr(0, 14) +
              "\r\n";
      ends.push_back(text.size());
    }
  }

  // The input line whose processing completed unit `unit`, or the last.
  std::uint64_t LineCompleting(std::size_t unit) const {
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (ends[i] >= (unit + 1) * kUnit)
        return i + 1;
    }
    return ends.size();
  }
};

TEST(LineWriterTest, AppenderBuildsLinesAcrossBatches) {
  for (std::size_t batch_units :
       {std::size_t{1}, std::size_t{2}, std::size_t{3},
        LineWriter::kDefaultBatchUnits}) {
    SCOPED_TRACE(batch_units);
    FakeOutputFile file;
    LineWriter writer(&file, batch_units);
    const BuiltLines lines(&writer);
    EXPECT_EQ(file.written(),
              lines.text.substr(0, file.written().size() / kUnit * kUnit));
    EXPECT_EQ(file.written().size() % kUnit, 0u);
    EXPECT_LE(lines.text.size() - file.written().size(), batch_units * kUnit);
    writer.Close();
    EXPECT_EQ(file.written(), lines.text);
  }
}

// Each unit of `tails`' lines failing in turn is reported at the line that
// completed it, in batches of `batch_units`.
void ExpectEachUnitFailsAtItsLine(const std::vector<std::size_t>& tails,
                                  std::size_t batch_units) {
  FakeOutputFile sizing;
  LineWriter sizer(&sizing);
  const BuiltLines reference(&sizer, tails);
  const std::size_t units = (reference.text.size() + kUnit - 1) / kUnit;
  for (std::size_t unit = 0; unit < units; ++unit) {
    SCOPED_TRACE(testing::Message()
                 << batch_units << " units a batch, unit " << unit);
    FakeOutputFile file;
    file.FailAt(unit * kUnit, 28);
    LineWriter writer(&file, batch_units);
    try {
      const BuiltLines lines(&writer, tails);
      writer.Close();
      ADD_FAILURE() << "should have failed";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code, 28);
      EXPECT_EQ(failure.line, reference.LineCompleting(unit));
      EXPECT_EQ(file.written(), reference.text.substr(0, unit * kUnit));
    }
  }
}

// Each unit failing in turn is reported at the line that completed it,
// whatever the batch.
TEST(LineWriterTest, AppenderUnitFailsAtTheLineThatCompletedIt) {
  for (std::size_t batch_units :
       {std::size_t{1}, std::size_t{2}, LineWriter::kDefaultBatchUnits})
    ExpectEachUnitFailsAtItsLine(BuiltLines::kDefaultTails, batch_units);
}

// A free piece that crosses the batch's end goes through the writer, and
// the line's later pieces may complete a unit that the piece began: that
// unit is the line's too, wherever the line began in the batch.
TEST(LineWriterTest, UnitCompletedAfterAPieceCrossedTheBatchIsTheLines) {
  for (std::size_t batch_units = 1; batch_units <= 4; ++batch_units) {
    for (std::size_t first = 0; first <= 3 * kUnit; ++first) {
      for (std::size_t crossing :
           {kUnit - 20, kUnit + 30, 2 * kUnit - 36, 2 * kUnit + 100})
        ExpectEachUnitFailsAtItsLine({first, crossing, 0}, batch_units);
    }
  }
}

// Full batches go to the worker, at most two at a time, and are written
// only when it runs them; what they hold is what the run wrote.
TEST(LineWriterTest, WritesFullBatchesBehindOnTheWorker) {
  FakeOutputFile file;
  LateWorker worker;
  LineWriter writer(&file, 1, &worker);
  std::string text;
  std::size_t most_behind = 0;
  for (char letter = 'a'; letter <= 'j'; ++letter) {
    const std::string line(kUnit - 20, letter);
    writer.WriteLine(line);
    text += line + "\r\n";
    most_behind = std::max(most_behind, worker.unfinished());
    EXPECT_EQ(file.written(),
              text.substr(0, file.written().size() / kUnit * kUnit));
  }
  EXPECT_EQ(most_behind, 2u);
  EXPECT_LT(file.written().size() + 2 * kUnit, text.size());
  writer.WriteOutCompleteUnits();
  EXPECT_EQ(worker.unfinished(), 0u);
  EXPECT_EQ(file.written(), text.substr(0, text.size() / kUnit * kUnit));
  writer.Close();
  EXPECT_EQ(file.written(), text);
}

// A batch that fails behind the run is the last one written, even when
// the file would take the next ones, and its failure is thrown from then
// on, as when the run wrote the batch itself.
TEST(LineWriterTest, NothingIsWrittenBehindAFailedBatch) {
  FakeOutputFile file;
  file.FailAt(2 * kUnit + 5, 28, WriteFault::StopsOnce);
  LateWorker worker;
  int thrown = 0;
  {
    LineWriter writer(&file, 1, &worker);
    for (char letter = 'a'; letter <= 'j'; ++letter) {
      try {
        writer.WriteLine(std::string(kUnit - 20, letter));
      } catch (const IoFailure& failure) {
        EXPECT_EQ(failure.code, kDiskFullCode);
        ++thrown;
      }
    }
    EXPECT_THROW(writer.Close(), IoFailure);
  }  // the batches still behind are done with here
  EXPECT_EQ(worker.unfinished(), 0u);
  EXPECT_GT(thrown, 0);
  EXPECT_EQ(file.written().size(), 2 * kUnit + 5);
  EXPECT_FALSE(file.closed());
}

// A worker that runs out of memory queuing its `nth` job.
class WorkerOutOfMemory : public LateWorker {
 public:
  explicit WorkerOutOfMemory(int nth) : nth_(nth) {}
  void Start(std::function<void()> job) override {
    if (++starts_ == nth_)
      throw std::bad_alloc();
    LateWorker::Start(std::move(job));
  }

 private:
  int nth_;
  int starts_ = 0;
};

// A batch that could not be queued leaves the batches before it as they
// were: waiting for them still finds the failure of the first.
TEST(LineWriterTest, BatchThatCouldNotBeQueuedLeavesTheRestAsItWas) {
  FakeOutputFile file;
  file.FailAt(1, 28);
  WorkerOutOfMemory worker(2);
  LineWriter writer(&file, 1, &worker);
  EXPECT_THROW(
      {
        for (char letter = 'a'; letter <= 'j'; ++letter)
          writer.WriteLine(std::string(kUnit - 20, letter));
      },
      std::bad_alloc);
  EXPECT_THROW(writer.WaitForBatchesBehind(), IoFailure);
  EXPECT_EQ(file.written().size(), 1u);
}

TEST(LineWriterTest, EmptyOutputWritesNothing) {
  FakeOutputFile file;
  LineWriter writer(&file);
  writer.WriteOutCompleteUnits();
  writer.Close();
  EXPECT_TRUE(file.write_sizes().empty());
  EXPECT_TRUE(file.closed());
}

TEST(LineWriterTest, ContinuesAShortWrite) {
  FakeOutputFile file;
  file.LimitWrites(50);
  LineWriter writer(&file);
  const std::string line(3 * kUnit, 'z');
  writer.WriteLine(line);
  writer.Close();
  EXPECT_EQ(file.written(), line + "\r\n");
}

struct WriteFailureCase : NamedCase {
  std::size_t fail_at;  // the output fills at this byte
  int write_code;       // what the write there reports (0: moves nothing)
  int close_code;
  IoOperation operation;
  int code;
  std::uint64_t line;  // the input line reported
};

class LineWriterFailureTest : public testing::TestWithParam<WriteFailureCase> {
};

// Five lines of half a unit with their CR LF, line n written as input
// line n: units end with lines 2 and 4, and Close writes the last half.
TEST_P(LineWriterFailureTest, ReportsOperationCodeAndLine) {
  const WriteFailureCase& c = GetParam();
  FakeOutputFile file;
  file.FailAt(c.fail_at, c.write_code);
  file.FailClose(c.close_code);
  LineWriter writer(&file);
  try {
    for (std::uint64_t n = 1; n <= 5; ++n) {
      writer.SetInputLine(n);
      writer.WriteLine(std::string(kUnit / 2 - 2, 'a'));
    }
    writer.Close();
    FAIL() << "should have failed";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.operation, c.operation);
    EXPECT_EQ(failure.code, c.code);
    EXPECT_EQ(failure.line, c.line);
  }
}

constexpr std::size_t kNever = static_cast<std::size_t>(-1);

INSTANTIATE_TEST_SUITE_P(
    Cases, LineWriterFailureTest,
    testing::Values(
        WriteFailureCase{
            {"FirstUnit"}, 0, 28, 0, IoOperation::WriteOutput, 28, 2},
        WriteFailureCase{
            {"SecondUnit"}, kUnit, 28, 0, IoOperation::WriteOutput, 28, 4},
        WriteFailureCase{{"PartOfTheFirstUnit"},
                         10,
                         28,
                         0,
                         IoOperation::WriteOutput,
                         kDiskFullCode,
                         2},
        WriteFailureCase{{"WriteThatMovesNothing"},
                         kUnit,
                         0,
                         0,
                         IoOperation::WriteOutput,
                         kDiskFullCode,
                         4},
        WriteFailureCase{{"LastHalfUnitAtClose"},
                         2 * kUnit,
                         28,
                         0,
                         IoOperation::WriteOutput,
                         28,
                         5},
        WriteFailureCase{
            {"Close"}, kNever, 0, 5, IoOperation::CloseOutput, 5, 5}),
    CaseName());

}  // namespace
}  // namespace vunda
