#include "linefile/input_head.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "linefile/fake_files.h"

namespace vunda {
namespace {

// Reads `head` through to the end in reads of `capacity`; the failure's
// code, if a read fails, ends it.
std::string ReadThrough(InputHead* head, std::size_t capacity, int* code) {
  std::string text(capacity, '\0');
  std::string read;
  for (;;) {
    const IoResult result = head->Read(text.data(), capacity);
    *code = result.code;
    if (result.code != 0 || result.bytes == 0)
      return read;
    read.append(text.data(), result.bytes);
  }
}

// Which inputs count as ending their lines in LF alone: an LF in the first
// line and no CR at all in what is read ahead, up to a Ctrl-Z.
TEST(InputHeadTest, TellsLineEndsInLfAlone) {
  const std::string long_lf_only(InputHead::kLookAhead + 100, 'x');
  const struct {
    const char* name;
    std::string input;
    bool lf_alone;
  } cases[] = {
      {"LF-only lines", "Q1\nQ2\n", true},
      {"one LF-ended line", "Q1\n", true},
      {"CR LF lines", "Q1\r\nQ2\r\n", false},
      {"an LF inside a later CR LF line", "Q1\r\nQ2\nmore\r\n", false},
      {"lone CRs, an LF in the first line", "Q1\nstill Q1\rQ2\r", false},
      {"no line end at all", "Q1", false},
      {"empty", "", false},
      {"an LF after the Ctrl-Z alone", "Q1\x1a\n", false},
      {"a CR after the Ctrl-Z alone", "Q1\nQ2\n\x1a\r\n", true},
      {"a CR past the look-ahead", long_lf_only + "\n" + "\r\n", false},
      {"an LF past the look-ahead", long_lf_only + "\n", false},
      {"a CR past the look-ahead alone", "Q1\n" + long_lf_only + "\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
      FakeInputFile file(c.input, chunk);
      InputHead head(&file);
      head.ReadAhead();
      EXPECT_EQ(head.EndsLinesInLfAlone(), c.lf_alone);
      int code = 0;
      EXPECT_EQ(ReadThrough(&head, 7, &code), c.input);
      EXPECT_EQ(code, 0);
    }
  }
}

// A pipe is read ahead only until its first CR, so that a run writes
// output before it waits for more input.
TEST(InputHeadTest, ReadsAheadOnlyToTheFirstCr) {
  FakeInputFile file("Q1\r\n" + std::string(100000, 'x'), 10);
  InputHead head(&file);
  head.ReadAhead();
  EXPECT_EQ(file.reads(), 1);
}

// A read that fails while reading ahead fails in its place, after the
// bytes read before it, and the input goes on after it as it would.
TEST(InputHeadTest, FailureAheadComesInItsPlace) {
  FakeInputFile file("Q1\nQ2\n", 3);
  file.FailReadAt(3, 162);
  InputHead head(&file);
  head.ReadAhead();
  EXPECT_FALSE(head.EndsLinesInLfAlone()) << "the failure is the report";
  int code = 0;
  EXPECT_EQ(ReadThrough(&head, 100, &code), "Q1\n");
  EXPECT_EQ(code, 162);
}

// An input that, like a terminal or a named pipe, gives more after its
// end: `first`, an end, then `later`, then fails.
class InputWithMoreAfterItsEnd : public InputFile {
 public:
  InputWithMoreAfterItsEnd(std::string first, std::string later)
      : parts_{std::move(first), "", std::move(later)} {}
  IoResult Read(char* buffer, std::size_t capacity) override {
    if (reads_ >= 3)
      return {0, 162};
    const std::string& part = parts_[reads_++];
    const std::size_t n = std::min(capacity, part.size());
    std::memcpy(buffer, part.data(), n);
    return {n, 0};
  }
  int Close() override { return 0; }

 private:
  std::string parts_[3];
  int reads_ = 0;
};

// The input is read until its first end and never again, whether reading
// ahead or a later read found the end.
TEST(InputHeadTest, InputIsNeverReadAfterItsEnd) {
  for (const std::string first : {"AB", "AB\r\n"}) {
    SCOPED_TRACE(first);
    InputWithMoreAfterItsEnd input(first, "CD\r\n");
    InputHead head(&input);
    head.ReadAhead();
    int code = -1;
    EXPECT_EQ(ReadThrough(&head, 64, &code), first);
    EXPECT_EQ(code, 0);
    char byte;
    const IoResult again = head.Read(&byte, 1);
    EXPECT_EQ(again.bytes, 0u);
    EXPECT_EQ(again.code, 0);
  }
}

}  // namespace
}  // namespace vunda
