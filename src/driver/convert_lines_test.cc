// The line loop with its batched writer, against a reference that writes
// one unit at a time as the old module did. For every fault
// point both must leave the same bytes in the output and stop with the
// same code at the same place: the batching is not observable, and neither
// is writing the batches behind the conversion.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "driver/run_driver.h"
#include "linefile/fake_files.h"
#include "linefile/fake_worker.h"
#include "linefile/line_reader.h"
#include "platform/worker.h"
#include "reshape/record_reshaper.h"
#include "tests/support/listing.h"

namespace vunda {
namespace {

class ReferenceWriter {
 public:
  explicit ReferenceWriter(OutputFile* file) : file_(file) {}

  void WriteLine(std::string_view line, std::uint64_t input_line) {
    line_ = input_line;
    Put(line);
    Put("\r\n");
  }

  void Close() {
    if (used_ > 0)
      WriteOut(used_);
    if (int code = file_->Close())
      throw IoFailure{IoOperation::CloseOutput, code, line_};
  }

 private:
  void Put(std::string_view bytes) {
    for (char byte : bytes) {
      unit_[used_++] = byte;
      if (used_ == sizeof unit_) {
        WriteOut(used_);
        used_ = 0;
      }
    }
  }

  void WriteOut(std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      const IoResult result = file_->Write(unit_ + done, size - done);
      if (result.code != 0 || result.bytes == 0)
        throw IoFailure{
            IoOperation::WriteOutput,
            done > 0 || result.code == 0 ? kDiskFullCode : result.code, line_};
      done += result.bytes;
    }
  }

  OutputFile* file_;
  char unit_[LineWriter::kWriteUnit];
  std::size_t used_ = 0;
  std::uint64_t line_ = 0;
};

RunEnd ReferenceConvert(SplitArrangement arrangement, InputFile* input,
                        OutputFile* output) {
  // Lines are kept whole, as they were before long lines came in pieces.
  LineReader reader(input, 1 << 24);
  ReferenceWriter writer(output);
  RecordReshaper reshaper(arrangement);
  try {
    while (!reader.AtEnd()) {
      const std::string_view line = reader.ReadLine().bytes;
      for (const OutputLine& released : reshaper.Feed(line))
        writer.WriteLine(released.ToString(), reader.lines_read());
    }
    if (auto last = reshaper.Finish())
      writer.WriteLine(*last, reader.lines_read());
    reader.Close();
    writer.Close();
  } catch (const IoFailure& failure) {
    return RunEnd::Stop(failure);
  }
  return RunEnd::Complete();
}

// Wide records (whole and short), narrow pairs and ordinary lines of many
// lengths, so that units are completed inside lines, at their ends and
// several at a time.
std::string MixedListing() {
  std::mt19937 random(42);
  std::string listing;
  for (int n = 0; n < 80; ++n) {
    const std::string key = "KEY-" + std::to_string(100000000 + n % 7);
    switch (random() % 5) {
      case 0:
        listing += vunda_test::Record('Q', key, vunda_test::Fields("123456"),
                                      std::string(random() % 150, 't'));
        break;
      case 4:  // a wide line that ends inside its sixth field
        listing += vunda_test::Record('R', key, vunda_test::Fields("12345")) +
                   std::string(random() % 14, 's');
        break;
      case 1:
        listing += vunda_test::Record('R', key, vunda_test::Fields("135")) +
                   "\r\n" + vunda_test::Record('r', key, {"x"});
        break;
      case 2:
        listing += std::string(random() % 400, 'o') + "\n" + "lf inside";
        break;
      default:
        listing += vunda_test::Record('q', key, {});
    }
    listing += "\r\n";
  }
  return listing;
}

struct Outcome {
  std::string written;
  RunEnd end;
};

struct Faults {
  int fail_read = 0;
  std::size_t fail_at = static_cast<std::size_t>(-1);
  int write_code = 0;
  WriteFault write_fault = WriteFault::StopsThere;
  int input_close_code = 0;
  int output_close_code = 0;
};

// Reads of this many bytes, unless a listing needs its own.
constexpr std::size_t kReadChunk = 100;
constexpr std::size_t kUnit = LineWriter::kWriteUnit;

template <typename Convert>
Outcome RunWith(Convert convert, const std::string& listing,
                const Faults& faults, std::size_t chunk = kReadChunk) {
  FakeInputFile input(listing, chunk);
  if (faults.fail_read)
    input.FailRead(faults.fail_read, 162);
  input.FailClose(faults.input_close_code);
  FakeOutputFile output;
  output.FailAt(faults.fail_at, faults.write_code, faults.write_fault);
  output.FailClose(faults.output_close_code);
  const RunEnd end = convert(SplitArrangement::Interleaved, &input, &output);
  return {output.written(), end};
}

// The run's own line loop, with batches of `batch_units`, written behind
// it on `worker` when given.
auto BatchedConvert(std::size_t batch_units, Worker* worker = nullptr) {
  return [batch_units, worker](SplitArrangement arrangement, InputFile* input,
                               OutputFile* output) {
    return ConvertLines(input, output,
                        {.arrangement = arrangement,
                         .batch_units = batch_units,
                         .write_behind = worker});
  };
}

// The ways batches are written: by the run itself, behind it by a worker
// that runs each job only when waited for, and behind it on a thread.
class WaysOfWriting {
 public:
  WaysOfWriting() : thread_(MakeWorker()) {}

  struct Way {
    const char* name;
    Worker* worker;
  };
  std::vector<Way> all() {
    return {{"by the run", nullptr},
            {"behind, as late as may be", &late_},
            {"behind, on a thread", thread_.get()}};
  }

 private:
  LateWorker late_;
  std::unique_ptr<Worker> thread_;
};

void ExpectSameOutcome(const Outcome& batched, const Outcome& reference) {
  EXPECT_EQ(batched.written, reference.written);
  EXPECT_EQ(batched.end.kind, reference.end.kind);
  EXPECT_EQ(batched.end.stop.operation, reference.end.stop.operation);
  EXPECT_EQ(batched.end.stop.code, reference.end.stop.code);
  EXPECT_EQ(batched.end.stop.line, reference.end.stop.line);
}

// All fault points of converting `listing`: every unit failing outright
// or moving nothing at a few offsets, the disk filling there or the call
// that reaches there failing as a whole, every read, and both closes.
std::vector<std::pair<std::string, Faults>> FaultPoints(
    const std::string& listing, std::size_t chunk) {
  const Outcome whole = RunWith(ReferenceConvert, listing, {}, chunk);
  EXPECT_EQ(whole.end.kind, RunEnd::Kind::Complete);
  const std::size_t units = whole.written.size() / kUnit + 1;
  std::vector<std::pair<std::string, Faults>> points = {{"none", {}}};
  for (std::size_t unit = 0; unit < units; ++unit) {
    for (std::size_t offset :
         {std::size_t{0}, std::size_t{1}, kUnit / 2, kUnit - 1}) {
      const std::size_t at = unit * kUnit + offset;
      const std::string place =
          "unit " + std::to_string(unit) + " +" + std::to_string(offset);
      for (WriteFault fault :
           {WriteFault::StopsThere, WriteFault::FailsWholeCall}) {
        const std::string how =
            fault == WriteFault::StopsThere ? "" : ", whole call";
        points.push_back(
            {place + " fails" + how,
             {.fail_at = at, .write_code = 5, .write_fault = fault}});
        points.push_back({place + " moves nothing" + how,
                          {.fail_at = at, .write_fault = fault}});
      }
    }
  }
  for (int read = 1; read <= static_cast<int>(listing.size() / chunk) + 1;
       ++read)
    points.push_back({"read " + std::to_string(read), {.fail_read = read}});
  points.push_back({"input close", {.input_close_code = 9}});
  points.push_back({"output close", {.output_close_code = 150}});
  return points;
}

TEST(ConvertLinesTest, BatchedUnitsFailExactlyAsUnitsWrittenOneByOne) {
  // A narrow line of 72 bytes with its CR LF.
  const std::string narrow = "q" + std::string(69, 'k') + "\r\n";
  const struct {
    std::string text;
    std::size_t chunk;
  } listings[] = {
      {MixedListing(), kReadChunk},
      // The last line is released only at the end of the input and
      // completes a unit there, before the input is closed.
      {std::string(kUnit - 28, 'o') + "\r\nq" + std::string(25, 'k') + "\r\n",
       kReadChunk},
      // The first line completes a unit exactly; the second, a narrow line
      // held back, is read before the next read (its end is a read's end)
      // writes that unit out, so the unit belongs to line 1 although line
      // 2 is the current one.
      {std::string(kUnit - 2, 'o') + "\r\n" + narrow + std::string(30, 'o') +
           "\r\n",
       (kUnit + narrow.size()) / 2},
  };
  WaysOfWriting ways;
  std::size_t tried = 0;
  for (const auto& [listing, chunk] : listings) {
    for (std::size_t batch_units :
         {std::size_t{1}, std::size_t{3}, LineWriter::kDefaultBatchUnits}) {
      for (const auto& [name, faults] : FaultPoints(listing, chunk)) {
        const Outcome reference =
            RunWith(ReferenceConvert, listing, faults, chunk);
        for (const WaysOfWriting::Way& way : ways.all()) {
          SCOPED_TRACE(name + ", " + std::to_string(batch_units) +
                       " units a batch, written " + way.name);
          ExpectSameOutcome(RunWith(BatchedConvert(batch_units, way.worker),
                                    listing, faults, chunk),
                            reference);
          ++tried;
        }
      }
    }
  }
  std::cout << tried << " fault points, each the same as the reference\n";
}

// A batch written behind the run may fail while the run reads on; the
// failure still comes first, as it did when the run wrote it itself, when
// a later read or the input's close fails too.
TEST(ConvertLinesTest, FailureBehindTheRunComesBeforeLaterInputFailures) {
  const std::string listing = MixedListing();
  const std::size_t reads = listing.size() / kReadChunk + 1;
  WaysOfWriting ways;
  for (std::size_t unit : {std::size_t{0}, std::size_t{5}, std::size_t{40}}) {
    std::vector<Faults> input_faults = {{.input_close_code = 9}};
    for (int read = 1; read <= static_cast<int>(reads); read += 3)
      input_faults.push_back({.fail_read = read});
    for (Faults faults : input_faults) {
      faults.fail_at = unit * kUnit + 1;
      faults.write_code = 5;
      const Outcome reference = RunWith(ReferenceConvert, listing, faults);
      for (const WaysOfWriting::Way& way : ways.all()) {
        SCOPED_TRACE(testing::Message()
                     << "unit " << unit << " fails, read " << faults.fail_read
                     << " fails, written " << way.name);
        ExpectSameOutcome(
            RunWith(BatchedConvert(3, way.worker), listing, faults), reference);
      }
    }
  }
}

// An input whose `nth` read finds no memory left.
class InputOutOfMemory : public FakeInputFile {
 public:
  InputOutOfMemory(std::string content, int nth)
      : FakeInputFile(std::move(content), kReadChunk), nth_(nth) {}
  IoResult Read(char* buffer, std::size_t capacity) override {
    if (++reads_ == nth_)
      throw std::bad_alloc();
    return FakeInputFile::Read(buffer, capacity);
  }

 private:
  int nth_;
  int reads_ = 0;
};

// Converts `listing` with reads that find no memory left at the `nth` and
// writes that fail at byte `fail_at`; the outcome's kind is Notice when
// the run ran out of memory.
template <typename Convert>
Outcome RunOutOfMemory(Convert convert, const std::string& listing, int nth,
                       std::size_t fail_at) {
  InputOutOfMemory input(listing, nth);
  FakeOutputFile output;
  output.FailAt(fail_at, 5);
  try {
    const RunEnd end = convert(SplitArrangement::Interleaved, &input, &output);
    return {output.written(), end};
  } catch (const std::bad_alloc&) {
    return {output.written(), RunEnd::Notice("out of memory")};
  }
}

// Out of memory after a batch has failed behind the run: the write failure
// is what stops it, as when the run wrote the batch itself; before any
// failure, running out of memory ends the run as it always did.
TEST(ConvertLinesTest, FailureBehindTheRunComesBeforeRunningOutOfMemory) {
  const std::string listing = MixedListing();
  const int reads = static_cast<int>(listing.size() / kReadChunk) + 1;
  WaysOfWriting ways;
  for (int nth = 1; nth <= reads; ++nth) {
    const Outcome reference =
        RunOutOfMemory(ReferenceConvert, listing, nth, 10 * kUnit + 1);
    for (const WaysOfWriting::Way& way : ways.all()) {
      SCOPED_TRACE(testing::Message()
                   << "read " << nth << ", written " << way.name);
      ExpectSameOutcome(RunOutOfMemory(BatchedConvert(1, way.worker), listing,
                                       nth, 10 * kUnit + 1),
                        reference);
    }
  }
}

// Lines longer than a small read buffer, ordinary and wide, around a
// narrow pair that they separate.
std::string LongLineListing() {
  const std::string key = "KEY-000000001";
  return vunda_test::Record('R', key, vunda_test::Fields("135")) + "\r\n" +
         std::string(5000, 'o') + "\nstill the same line\r\n" +
         vunda_test::Record('r', key, vunda_test::Fields("246")) + "\r\n" +
         vunda_test::Record('Q', key, {}) + "\r\n" +
         vunda_test::Record('Q', key, vunda_test::Fields("123456"),
                            std::string(3000, 't')) +
         "\r\n" +
         vunda_test::Record('Q', key, vunda_test::Fields("123456"),
                            std::string(29, 't')) +
         "\r" + std::string(700, 'z');
}

constexpr std::size_t kLongLineBuffers[] = {99, 128, 1000};

// Lines longer than the read buffer pass in pieces; the output is the same
// as when every line is held whole, in both arrangements, and a pending
// narrow line waits across a long ordinary line but not a long wide one.
TEST(ConvertLinesTest, LongLinesInPiecesConvertAsWholeLines) {
  const std::string listing = LongLineListing();
  for (SplitArrangement arrangement :
       {SplitArrangement::Interleaved, SplitArrangement::Block}) {
    FakeInputFile whole_input(listing);
    FakeOutputFile whole, pieces;
    ASSERT_EQ(ReferenceConvert(arrangement, &whole_input, &whole).kind,
              RunEnd::Kind::Complete);
    for (std::size_t buffer : kLongLineBuffers) {
      SCOPED_TRACE(buffer);
      FakeInputFile input(listing, 13);
      FakeOutputFile output;
      ASSERT_EQ(
          ConvertLines(&input, &output,
                       {.arrangement = arrangement, .read_buffer = buffer})
              .kind,
          RunEnd::Kind::Complete);
      EXPECT_EQ(output.written(), whole.written());
    }
  }
}

// A read failing inside a long line stops the run at that line, as when
// lines are held whole; only the complete units of its first pieces may
// have gone out in addition.
TEST(ConvertLinesTest, ReadFailureInsideALongLineStopsAtThatLine) {
  const std::string listing = LongLineListing();
  const auto convert = [&](std::size_t buffer, std::size_t fail_at,
                           FakeOutputFile* output) {
    FakeInputFile input(listing, kReadChunk);
    input.FailReadAt(fail_at, 162);
    return buffer == 0
               ? ReferenceConvert(SplitArrangement::Interleaved, &input, output)
               : ConvertLines(&input, output, {.read_buffer = buffer});
  };
  FakeOutputFile complete;
  ASSERT_EQ(convert(0, listing.size() + 1, &complete).kind,
            RunEnd::Kind::Complete);
  for (std::size_t buffer : kLongLineBuffers) {
    for (std::size_t fail_at = 0; fail_at < listing.size(); fail_at += 97) {
      SCOPED_TRACE(testing::Message()
                   << "buffer " << buffer << ", byte " << fail_at);
      FakeOutputFile pieces, whole;
      const RunEnd end = convert(buffer, fail_at, &pieces);
      const RunEnd reference = convert(0, fail_at, &whole);
      ASSERT_EQ(end.kind, RunEnd::Kind::Stop);
      EXPECT_EQ(end.stop.operation, IoOperation::ReadInput);
      EXPECT_EQ(end.stop.line, reference.stop.line);
      EXPECT_EQ(pieces.written().substr(0, whole.written().size()),
                whole.written());
      EXPECT_EQ(complete.written().substr(0, pieces.written().size()),
                pieces.written());
    }
  }
}

}  // namespace
}  // namespace vunda
