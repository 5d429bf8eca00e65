// Converts arbitrary bytes end to end (reader, reshaper, writer) and checks
// the output's form, that reading in one piece or one byte at a time, or
// through a read buffer small enough to pass lines in pieces, gives the
// same output, that every write failure stops the run as it should, also
// when the output is written behind the conversion, and that wide records
// split and joined come back whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "linefile/fake_worker.h"
#include "reshape/record_layout.h"

namespace vunda {
namespace {

// Every output line ends with CR LF, and neither a Ctrl-Z nor a CR outside
// a line end appears.
void CheckOutputForm(std::string_view out) {
  Check(out.find('\x1a') == std::string_view::npos, "no Ctrl-Z in output");
  for (std::size_t cr = out.find('\r'); cr != std::string_view::npos;
       cr = out.find('\r', cr + 1))
    Check(cr + 1 < out.size() && out[cr + 1] == '\n', "CR only in CR LF");
  Check(out.empty() || out.substr(out.size() - 2) == "\r\n",
        "the last line ends with CR LF");
}

// The wide lines whose Interleaved split joins back into them: from one
// past the boundary to the longest whose upper line is narrow again.
constexpr std::size_t kShortestWide = kRecordLayout.narrow_wide_boundary + 1;
constexpr std::size_t kLongestReturning =
    kRecordLayout.FixedBytes() +
    (kRecordLayout.narrow_wide_boundary - kRecordLayout.NarrowTailFirst());

// Wide record lines of kShortestWide to kLongestReturning bytes built from
// `bytes`, each with CR LF: such a line splits into a pair that joins
// back into it.
std::string WideRecords(std::string_view bytes) {
  std::string listing;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t length =
        kShortestWide + static_cast<unsigned char>(bytes[pos]) %
                            (kLongestReturning - kShortestWide + 1);
    if (pos + 1 + length > bytes.size())
      break;
    std::string line(bytes.substr(pos + 1, length));
    for (char& c : line) {
      if (c == '\r' || c == '\x1a')
        c = ' ';
    }
    line[0] = bytes[pos] & 1 ? 'Q' : 'R';
    listing += line + "\r\n";
    pos += 1 + length;
  }
  return listing;
}

// The output fills at a byte chosen from the input: the run stops there
// with exactly the bytes before it written, and reports a full disk, or
// the write's own failure when the byte begins a unit. So it does when
// batches of one unit are written behind it, as late as may be.
void CheckStopAtFullDisk(std::string_view input, SplitArrangement arrangement,
                         const std::string& whole, Worker* write_behind) {
  std::size_t at = 0;
  for (char byte : input.substr(0, 8))
    at = at * 131 + static_cast<unsigned char>(byte);
  at %= whole.size() + 1;
  FakeInputFile in{std::string(input), 97};
  FakeOutputFile out;
  out.FailAt(at, 5);
  const RunEnd end = ConvertLines(
      &in, &out,
      {.arrangement = arrangement,
       .read_buffer = kWholeLineBuffer,
       .batch_units = write_behind ? 1 : LineWriter::kDefaultBatchUnits,
       .write_behind = write_behind});
  if (at == whole.size()) {
    Check(end.kind == RunEnd::Kind::Complete, "no write reaches the end");
    return;
  }
  Check(end.kind == RunEnd::Kind::Stop &&
            end.stop.operation == IoOperation::WriteOutput,
        "a full disk stops the run at a write");
  Check(end.stop.code == (at % LineWriter::kWriteUnit == 0 ? 5 : kDiskFullCode),
        "a unit failing in part reports a full disk");
  Check(out.written() == whole.substr(0, at),
        "the output holds what was written before the failure");
}

}  // namespace
}  // namespace vunda

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace vunda;
  if (size == 0)
    return 0;
  // Any row of the layout's arrangements.
  const auto arrangement =
      static_cast<SplitArrangement>(data[0] % kRecordLayout.arrangements);
  const std::string_view input(reinterpret_cast<const char*>(data) + 1,
                               size - 1);
  const std::string whole = Convert(input, arrangement, input.size() + 1);
  CheckOutputForm(whole);
  Check(Convert(input, arrangement, 1) == whole,
        "one-byte reads give the same output");
  Check(Convert(input, arrangement, 7,
                kRecordLayout.TailFirst() + data[0] % 64) == whole,
        "lines in pieces give the same output as whole lines");

  CheckStopAtFullDisk(input, arrangement, whole, nullptr);
  LateWorker late_worker;
  CheckStopAtFullDisk(input, arrangement, whole, &late_worker);

  const std::string wide = WideRecords(input);
  const std::string pairs =
      Convert(wide, SplitArrangement::Interleaved, wide.size() + 1);
  Check(Convert(pairs, SplitArrangement::Interleaved, 13) == wide,
        "split wide records join back to the same bytes");
  return 0;
}
