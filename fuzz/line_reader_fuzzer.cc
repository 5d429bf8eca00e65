// Feeds arbitrary bytes to the LineReader and compares its lines, taken as
// a run takes them and put together from their pieces, with a plain
// byte-by-byte reading of the format, for several buffer sizes (lines
// spanning many buffers) and for underlying reads of every size down to
// one byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "linefile/line_reader.h"

namespace vunda {
namespace {

using Lines = std::vector<std::string>;

// The format read one byte at a time: input ends at the first Ctrl-Z, CR
// ends a line and takes a following LF with it, a lone LF is a byte of its
// line, and a last line without terminator still counts.
Lines ReferenceLines(std::string_view data) {
  data = data.substr(0, data.find('\x1a'));
  Lines lines;
  std::string current;
  bool open = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\r') {
      lines.push_back(current);
      current.clear();
      open = false;
      if (i + 1 < data.size() && data[i + 1] == '\n')
        ++i;
    } else {
      current.push_back(data[i]);
      open = true;
    }
  }
  if (open)
    lines.push_back(current);
  return lines;
}

// Reads the lines as a run does: those lying whole in the buffer at hand,
// the others by ReadLine, in pieces when they are long.
Lines ReadAll(std::string_view data, std::size_t buffer, std::size_t chunk) {
  FakeInputFile file{std::string(data), chunk};
  LineReader reader(&file, buffer);
  Lines lines;
  while (!reader.AtEnd()) {
    reader.ReadLinesAtHand([&lines](std::string_view line, std::uint64_t n) {
      Check(n == lines.size() + 1, "lines at hand are numbered in order");
      lines.emplace_back(line);
    });
    if (reader.AtEnd())
      break;
    LinePiece piece = reader.ReadLine();
    Check(piece.last || piece.bytes.size() == buffer,
          "a line in pieces begins with a full buffer");
    std::string line(piece.bytes);
    while (!piece.last) {
      piece = reader.ReadMore();
      Check(piece.bytes.size() <= buffer, "no piece is larger than the buffer");
      line += piece.bytes;
    }
    lines.push_back(line);
  }
  Check(reader.lines_read() == lines.size(), "every line is counted");
  return lines;
}

}  // namespace
}  // namespace vunda

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace vunda;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Lines expected = ReferenceLines(bytes);
  for (const std::string& line : expected)
    Check(line.find_first_of("\r\x1a") == std::string::npos,
          "no line holds CR or Ctrl-Z");
  Check(ReadAll(bytes, kWholeLineBuffer, size + 1) == expected,
        "read in one piece, the lines follow the format");
  Check(ReadAll(bytes, 3, 1) == expected,
        "read one byte at a time, the lines are the same");
  Check(ReadAll(bytes, 64, 7) == expected,
        "read in odd pieces, the lines are the same");
  return 0;
}
