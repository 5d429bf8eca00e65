#include "linefile/line_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linefile/fake_files.h"
#include "linefile/io_failure.h"
#include "tests/case_name.h"

namespace vunda {
namespace {

using vunda_test::CaseName;
using vunda_test::NamedCase;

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

TEST(LineWriterTest, WritesOutIn128ByteUnits) {
  FakeOutputFile file;
  LineWriter writer(&file);
  const std::string line(98, 'x');  // 100 bytes with its CR LF
  writer.WriteLine(line);
  EXPECT_TRUE(file.write_sizes().empty()) << "held back until 128 bytes";
  writer.WriteLine(line);
  EXPECT_EQ(file.write_sizes(), std::vector<std::size_t>{128});
  writer.WriteLine(std::string(400, 'y'));
  EXPECT_EQ(file.write_sizes(), std::vector<std::size_t>(4, 128));
  writer.Close();
  EXPECT_EQ(file.write_sizes().back(), 602u - 512u);
  EXPECT_EQ(file.written(),
            line + "\r\n" + line + "\r\n" + std::string(400, 'y') + "\r\n");
}

TEST(LineWriterTest, EmptyOutputWritesNothing) {
  FakeOutputFile file;
  LineWriter writer(&file);
  writer.Close();
  EXPECT_TRUE(file.write_sizes().empty());
  EXPECT_TRUE(file.closed());
}

TEST(LineWriterTest, ContinuesAShortWrite) {
  FakeOutputFile file;
  file.ShortenWrite(1, 50);
  LineWriter writer(&file);
  writer.WriteLine(std::string(126, 'z'));
  EXPECT_EQ(file.written(), std::string(126, 'z') + "\r\n");
}

struct WriteFailureCase : NamedCase {
  int fail_write;     // which write fails with code 28, or 0
  int shorten_write;  // which write moves only 10 bytes first, or 0
  int close_code;
  IoOperation operation;
  int code;
};

class LineWriterFailureTest : public testing::TestWithParam<WriteFailureCase> {
};

TEST_P(LineWriterFailureTest, ReportsOperationAndCode) {
  const WriteFailureCase& c = GetParam();
  FakeOutputFile file;
  if (c.fail_write)
    file.FailWrite(c.fail_write, 28);
  if (c.shorten_write)
    file.ShortenWrite(c.shorten_write, 10);
  file.FailClose(c.close_code);
  LineWriter writer(&file);
  try {
    for (int i = 0; i < 5; ++i)
      writer.WriteLine(std::string(62, 'a'));  // 64 bytes each
    writer.Close();
    FAIL() << "should have failed";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.operation, c.operation);
    EXPECT_EQ(failure.code, c.code);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineWriterFailureTest,
    testing::Values(
        WriteFailureCase{{"FirstWrite"}, 1, 0, 0, IoOperation::WriteOutput, 28},
        WriteFailureCase{
            {"SecondWrite"}, 2, 0, 0, IoOperation::WriteOutput, 28},
        // The third write is the one that writes out the held-back rest.
        WriteFailureCase{
            {"WriteAtClose"}, 3, 0, 0, IoOperation::WriteOutput, 28},
        WriteFailureCase{{"FailureAfterPartOfAUnit"},
                         2,
                         1,
                         0,
                         IoOperation::WriteOutput,
                         kDiskFullCode},
        WriteFailureCase{{"Close"}, 0, 0, 5, IoOperation::CloseOutput, 5}),
    CaseName());

TEST(LineWriterTest, WriteThatMovesNothingIsPartial) {
  FakeOutputFile file;
  file.ShortenWrite(1, 0);
  LineWriter writer(&file);
  try {
    writer.WriteLine(std::string(200, 'a'));
    FAIL() << "should have failed";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code, kDiskFullCode);
  }
}

}  // namespace
}  // namespace vunda
