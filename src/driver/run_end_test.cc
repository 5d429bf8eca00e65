/*
 * Compares IoStopReport's text with exact strings for a table of stops.
 */
#include "driver/run_end.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

TEST(IoStopReportTest, FormatsCodeOperationAndLine) {
  // The rows cover padding (5 gives 005), a line number cut to its low 16 bits (0x12345 gives
  // 2345) and a code capped at 999 (1784).
  struct {
    IoFailure stop;
    const char* report;
  } cases[] = {
      {{IoOperation::WriteOutput, 101, 7},
       "Runtime error 101 at 0002:0007.\r\n"},
      {{IoOperation::ReadInput, 5, 0xabcd},
       "Runtime error 005 at 0001:ABCD.\r\n"},
      {{IoOperation::CloseInput, 9, 0x12345},
       "Runtime error 009 at 0003:2345.\r\n"},
      {{IoOperation::CloseOutput, 162, 0},
       "Runtime error 162 at 0004:0000.\r\n"},
      {{IoOperation::WriteOutput, 1784, 3},
       "Runtime error 999 at 0002:0003.\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IoStopReport(c.stop), c.report);
}

}  // namespace
}  // namespace vunda
