// The line loop with its batched writer, against a reference that writes
// one 128-byte unit at a time as the old module did. For every fault
// point both must leave the same bytes in the output and stop with the
// same code at the same place: the batching is not observable.

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>

#include "driver/run_driver.h"
#include "linefile/fake_files.h"
#include "linefile/line_reader.h"
#include "reshape/record_reshaper.h"
#include "tests/listing.h"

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
  char unit_[128];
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
  int input_close_code = 0;
  int output_close_code = 0;
};

template <typename Convert>
Outcome RunWith(Convert convert, const std::string& listing,
                const Faults& faults) {
  FakeInputFile input(listing, 100);
  if (faults.fail_read)
    input.FailRead(faults.fail_read, 162);
  input.FailClose(faults.input_close_code);
  FakeOutputFile output;
  output.FailAt(faults.fail_at, faults.write_code);
  output.FailClose(faults.output_close_code);
  const RunEnd end = convert(SplitArrangement::Interleaved, &input, &output);
  return {output.written(), end};
}

RunEnd BatchedConvert(SplitArrangement arrangement, InputFile* input,
                      OutputFile* output) {
  return ConvertLines(arrangement, input, output);
}

void ExpectSameOutcome(const Outcome& batched, const Outcome& reference) {
  EXPECT_EQ(batched.written, reference.written);
  EXPECT_EQ(batched.end.kind, reference.end.kind);
  EXPECT_EQ(batched.end.stop.operation, reference.end.stop.operation);
  EXPECT_EQ(batched.end.stop.code, reference.end.stop.code);
  EXPECT_EQ(batched.end.stop.line, reference.end.stop.line);
}

// All fault points of converting `listing`: every unit failing outright
// or moving nothing at a few offsets, every read, and both closes.
std::vector<std::pair<std::string, Faults>> FaultPoints(
    const std::string& listing) {
  const Outcome whole = RunWith(ReferenceConvert, listing, {});
  EXPECT_EQ(whole.end.kind, RunEnd::Kind::Complete);
  const std::size_t units = whole.written.size() / 128 + 1;
  std::vector<std::pair<std::string, Faults>> points = {{"none", {}}};
  for (std::size_t unit = 0; unit < units; ++unit) {
    for (std::size_t offset : {0, 1, 64, 127}) {
      const std::size_t at = unit * 128 + offset;
      const std::string place =
          "unit " + std::to_string(unit) + " +" + std::to_string(offset);
      points.push_back({place + " fails", {.fail_at = at, .write_code = 5}});
      points.push_back({place + " moves nothing", {.fail_at = at}});
    }
  }
  for (int read = 1; read <= static_cast<int>(listing.size() / 100) + 1; ++read)
    points.push_back({"read " + std::to_string(read), {.fail_read = read}});
  points.push_back({"input close", {.input_close_code = 9}});
  points.push_back({"output close", {.output_close_code = 150}});
  return points;
}

TEST(ConvertLinesTest, BatchedUnitsFailExactlyAsUnitsWrittenOneByOne) {
  // The second listing's last line is released only at the end of the
  // input and completes a unit there, before the input is closed.
  const std::string listings[] = {
      MixedListing(),
      std::string(100, 'o') + "\r\nq" + std::string(25, 'k') + "\r\n"};
  std::size_t tried = 0;
  for (const std::string& listing : listings) {
    for (const auto& [name, faults] : FaultPoints(listing)) {
      SCOPED_TRACE(name);
      ExpectSameOutcome(RunWith(BatchedConvert, listing, faults),
                        RunWith(ReferenceConvert, listing, faults));
      ++tried;
    }
  }
  std::cout << tried << " fault points, each the same as the reference\n";
}

// Lines longer than the read buffer pass in pieces; the output is the same
// as when every line is held whole, in both arrangements, and a pending
// narrow line waits across a long ordinary line but not a long wide one.
TEST(ConvertLinesTest, LongLinesInPiecesConvertAsWholeLines) {
  const std::string key = "KEY-000000001";
  const std::string listing =
      vunda_test::Record('R', key, vunda_test::Fields("135")) + "\r\n" +
      std::string(5000, 'o') + "\nstill the same line\r\n" +
      vunda_test::Record('r', key, vunda_test::Fields("246")) + "\r\n" +
      vunda_test::Record('Q', key, {}) + "\r\n" +
      vunda_test::Record('Q', key, vunda_test::Fields("123456"),
                         std::string(3000, 't')) +
      "\r\n" +
      vunda_test::Record('Q', key, vunda_test::Fields("123456"),
                         std::string(29, 't')) +
      "\r" + std::string(700, 'z');
  for (SplitArrangement arrangement :
       {SplitArrangement::Interleaved, SplitArrangement::Block}) {
    FakeInputFile whole_input(listing);
    FakeOutputFile whole, pieces;
    ASSERT_EQ(ReferenceConvert(arrangement, &whole_input, &whole).kind,
              RunEnd::Kind::Complete);
    for (std::size_t buffer :
         {std::size_t{99}, std::size_t{128}, std::size_t{1000}}) {
      SCOPED_TRACE(buffer);
      FakeInputFile input(listing, 13);
      FakeOutputFile output;
      ASSERT_EQ(ConvertLines(arrangement, &input, &output, buffer).kind,
                RunEnd::Kind::Complete);
      EXPECT_EQ(output.written(), whole.written());
    }
  }
}

}  // namespace
}  // namespace vunda
