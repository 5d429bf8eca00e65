/*
 * Drives lines from reader through reshaper to writer until the input ends or an IoFailure stops
 * it.
 */
#include "driver/run_loop.h"

#include "linefile/line_reader.h"
#include "linefile/line_writer.h"
#include "reshape/record_reshaper.h"

namespace vunda {

std::optional<IoStop> RunLoop(SplitArrangement arrangement, InputFile* input,
                              OutputFile* output) {
  LineReader reader(input);
  LineWriter writer(output);
  RecordReshaper reshaper(arrangement);
  try {
    while (!reader.AtEnd()) {
      for (std::string_view line : reshaper.Feed(reader.ReadLine()))
        writer.WriteLine(line);
    }
    // A line left over at the end must go out before the writer closes.
    if (auto last = reshaper.Finish())
      writer.WriteLine(*last);
    reader.Close();
    writer.Close();
  } catch (const IoFailure& failure) {
    // A failed read counts as the next line: after 6 lines it gives 7, while a failed write or
    // close gives 6.
    const bool reading = failure.operation == IoOperation::ReadInput;
    return IoStop{failure, reader.lines_read() + (reading ? 1 : 0)};
  }
  return std::nullopt;
}

}  // namespace vunda
