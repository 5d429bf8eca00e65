#include "platform/windows_error_code.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

TEST(WindowsIoStopCodeTest, MapsFullDiskAndDeviceFaults) {
  struct {
    std::uint32_t error;
    int code;
  } cases[] = {
      {39, 101}, {112, 101},             // handle disk full, disk full
      {19, 150}, {21, 152},  {31, 162},  // write protect, not ready, gen
      {23, 154}, {18, 18},   {32, 32},   // CRC; just outside the range
      {2, 2},    {5, 5},                 // file not found, access denied
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowsIoStopCode(c.error), c.code) << c.error;
}

}  // namespace
}  // namespace vunda
