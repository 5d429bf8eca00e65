#include "linefile/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "linefile/fake_files.h"
#include "linefile/io_failure.h"
#include "tests/support/case_name.h"

namespace vunda {
namespace {

using vunda_test::CaseName;
using vunda_test::NamedCase;

using Lines = std::vector<std::string>;

// How lines are taken: each by ReadLine, or as a run takes them, those
// lying whole in the buffer by ReadLinesAtHand and the others by ReadLine.
enum class Taking { OneByOne, AtHandFirst };

Lines ReadAll(InputFile* file, std::size_t buffer_size,
              Taking taking = Taking::AtHandFirst) {
  LineReader reader(file, buffer_size);
  Lines lines;
  const auto take = [&lines](std::string_view line, std::uint64_t number) {
    EXPECT_EQ(number, lines.size() + 1) << line;
    lines.emplace_back(line);
  };
  while (!reader.AtEnd()) {
    if (taking == Taking::AtHandFirst) {
      reader.ReadLinesAtHand(take);
      if (reader.AtEnd())
        break;
    }
    LinePiece piece = reader.ReadLine();
    std::string line(piece.bytes);
    while (!piece.last) {
      piece = reader.ReadMore();
      line += piece.bytes;
    }
    lines.push_back(line);
  }
  EXPECT_EQ(reader.lines_read(), lines.size());
  return lines;
}

struct ReadCase : NamedCase {
  std::string content;
  Lines expected;
};

class LineReaderTest : public testing::TestWithParam<ReadCase> {};

// Every case is read with a large buffer, with a tiny one and with reads
// that return one byte at a time, so that line ends, CR LF pairs and
// Ctrl-Z meet every buffer boundary, and taken both ways.
TEST_P(LineReaderTest, CutsLines) {
  const ReadCase& c = GetParam();
  for (std::size_t buffer_size : {std::size_t{4096}, std::size_t{3}}) {
    for (std::size_t chunk : {std::size_t{1 << 20}, std::size_t{1}}) {
      for (Taking taking : {Taking::OneByOne, Taking::AtHandFirst}) {
        FakeInputFile file(c.content, chunk);
        EXPECT_EQ(ReadAll(&file, buffer_size, taking), c.expected)
            << "buffer " << buffer_size << ", chunk " << chunk << ", taken "
            << (taking == Taking::OneByOne ? "one by one" : "at hand first");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineReaderTest,
    testing::Values(
        ReadCase{{"CrLf"}, "AB\r\nCD\r\n", {"AB", "CD"}},
        ReadCase{{"LoneCr"}, "AB\rCD\r", {"AB", "CD"}},
        ReadCase{{"LfInsideLine"}, "AB\nCD\r\n", {"AB\nCD"}},
        ReadCase{{"LfCrIsLfThenEnd"}, "AB\n\r\nCD", {"AB\n", "CD"}},
        ReadCase{{"LfRightAfterCrLfStartsTheNextLine"},
                 "AB\r\n\nCD\r\n",
                 {"AB", "\nCD"}},
        ReadCase{{"CrCrLfIsTwoEmptyLines"}, "\r\r\n", {"", ""}},
        ReadCase{{"CrLfCrLfEndsWithEmptyLine"}, "A\r\n\r\n", {"A", ""}},
        ReadCase{{"OnlyCrLf"}, "\r\n", {""}},
        ReadCase{{"MissingLastTerminator"}, "AB\r\nCD", {"AB", "CD"}},
        ReadCase{{"EmptyFile"}, "", {}},
        ReadCase{{"CtrlZAfterTerminator"},
                 "AB\r\n\x1a"
                 "CD\r\n",
                 {"AB"}},
        ReadCase{{"CtrlZInsideLine"},
                 "AB\x1a"
                 "CD\r\n",
                 {"AB"}},
        ReadCase{{"CtrlZAfterCr"}, "AB\r\x1a\nCD", {"AB"}},
        ReadCase{{"CtrlZFirst"},
                 "\x1a"
                 "AB\r\n",
                 {}},
        ReadCase{{"OtherBytesPassUntouched"},
                 std::string("\t\x00\xff\x7f\r\n", 6),
                 {std::string("\t\x00\xff\x7f", 4)}}),
    CaseName());

// Lines of every length up to a few mark words, ended by CR LF or CR
// alone, some holding an LF: their ends fall at every place in a mark
// word, in a read and in the buffer, read in pieces of every kind.
TEST(LineReaderTest, FindsEveryLineEndWhereverItFalls) {
  Lines lines;
  std::string content;
  for (std::size_t length = 0; length <= 200; ++length) {
    std::string line(length, char('a' + length % 26));
    if (length > 2 && length % 7 == 0)
      line[length / 2] = '\n';
    content += line + (length % 3 == 0 ? "\r" : "\r\n");
    lines.push_back(line);
  }
  for (std::size_t buffer_size : {64, 100, 256, 4096}) {
    for (std::size_t chunk : {1, 7, 64, 1000, 1 << 20}) {
      for (Taking taking : {Taking::OneByOne, Taking::AtHandFirst}) {
        FakeInputFile file(content, chunk);
        EXPECT_EQ(ReadAll(&file, buffer_size, taking), lines)
            << "buffer " << buffer_size << ", chunk " << chunk;
      }
    }
  }
}

TEST(LineReaderTest, KeepsLongLinesWhole) {
  const std::string long_line(300000, 'x');
  const std::string lf_only = "a\nb\nc\n" + std::string(100000, 'y');
  FakeInputFile file(long_line + "\r\n" + lf_only + "\r\nnext", 4096);
  EXPECT_EQ(ReadAll(&file, 1024), (Lines{long_line, lf_only, "next"}));
}

// A line too long for the buffer comes in pieces that never exceed it, the
// first filling it whole, so that memory stays the same for any length;
// lines that fit come whole, wherever they lie in the input.
TEST(LineReaderTest, HandsOnLongLinesInPiecesNoLargerThanTheBuffer) {
  constexpr std::size_t kBuffer = 64;
  const std::string long_line = std::string(1000, 'w') + "\n" + "end";
  FakeInputFile file(
      "short\r\n" + long_line + "\r\n" + std::string(kBuffer - 1, 's') + "\r",
      7);
  LineReader reader(&file, kBuffer);
  ASSERT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine().bytes, "short");
  LinePiece piece = reader.ReadLine();
  EXPECT_FALSE(piece.last);
  EXPECT_EQ(piece.bytes, long_line.substr(0, kBuffer));
  std::string rest;
  while (!piece.last) {
    piece = reader.ReadMore();
    EXPECT_LE(piece.bytes.size(), kBuffer);
    rest += piece.bytes;
  }
  EXPECT_EQ(rest, long_line.substr(kBuffer));
  ASSERT_FALSE(reader.AtEnd());
  piece = reader.ReadLine();
  EXPECT_TRUE(piece.last);
  EXPECT_EQ(piece.bytes, std::string(kBuffer - 1, 's'));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.lines_read(), 3u);
}

// Reads that come as the chunks given, an empty one meaning the end of the
// file, as a terminal gives them for each Ctrl-D.
class ChunkedInput : public InputFile {
 public:
  explicit ChunkedInput(Lines chunks) : chunks_(std::move(chunks)) {}
  IoResult Read(char* buffer, std::size_t capacity) override {
    if (reads_ == chunks_.size())
      return {0, 0};
    const std::string& chunk = chunks_[reads_++];
    const std::size_t n = std::min(capacity, chunk.size());
    chunk.copy(buffer, n);
    return {n, 0};
  }
  int Close() override { return 0; }
  std::size_t reads() const { return reads_; }

 private:
  Lines chunks_;
  std::size_t reads_ = 0;
};

// Once a read has found the end of the file, the reader never reads again:
// one Ctrl-D at a terminal ends the input, and what follows is not read.
TEST(LineReaderTest, EndOfFileIsFinal) {
  for (const std::string first : {"AB\r", "AB\r\n", "AB"}) {
    SCOPED_TRACE(first);
    ChunkedInput input({first, "", "CD\r\n"});
    EXPECT_EQ(ReadAll(&input, 64), Lines{"AB"});
    EXPECT_EQ(input.reads(), 2u);
  }
}

// The lines at hand are handed without a read: a run writes them out
// before it waits at a terminal or a pipe. The line whose CR is the last
// byte read waits for ReadLine, which hands it at once, still without
// reading, and the next read shows whether an LF follows.
TEST(LineReaderTest, HandsTheLinesAtHandWithoutReading) {
  ChunkedInput input({"AB\r\nCD\r\nEF\r", "\nGH\r\n"});
  LineReader reader(&input, 64);
  ASSERT_FALSE(reader.AtEnd());
  Lines handed;
  reader.ReadLinesAtHand([&handed](std::string_view line, std::uint64_t) {
    handed.emplace_back(line);
  });
  EXPECT_EQ(handed, (Lines{"AB", "CD"}));
  EXPECT_EQ(input.reads(), 1u);
  ASSERT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine().bytes, "EF");
  EXPECT_EQ(input.reads(), 1u);
  ASSERT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine().bytes, "GH");
  EXPECT_EQ(reader.lines_read(), 4u);
}

TEST(LineReaderTest, CountsLines) {
  FakeInputFile file("a\r\nb\r\nc");
  LineReader reader(&file);
  while (!reader.AtEnd())
    reader.ReadLine();
  EXPECT_EQ(reader.lines_read(), 3u);
}

TEST(LineReaderTest, ReportsReadFailureWithItsCode) {
  for (int nth = 1; nth <= 3; ++nth) {
    FakeInputFile file("first\r\nsecond\r\nthird\r\n", 8);
    file.FailRead(nth, 5);
    LineReader reader(&file, 8);
    Lines passed_on;
    try {
      while (!reader.AtEnd())
        passed_on.emplace_back(reader.ReadLine().bytes);
      FAIL() << "read " << nth << " should have failed";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.operation, IoOperation::ReadInput);
      EXPECT_EQ(failure.code, 5);
    }
    // Only whole lines are passed on before the failure.
    for (const std::string& line : passed_on)
      EXPECT_TRUE(line == "first" || line == "second") << line;
    EXPECT_EQ(file.reads(), nth);
  }
}

TEST(LineReaderTest, ReportsCloseFailure) {
  FakeInputFile file("");
  file.FailClose(9);
  LineReader reader(&file);
  try {
    reader.Close();
    FAIL() << "close should have failed";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.operation, IoOperation::CloseInput);
    EXPECT_EQ(failure.code, 9);
  }
}

}  // namespace
}  // namespace vunda
