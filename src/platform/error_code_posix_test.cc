/*
 * Runs a table of errno values through IoStopCode, one for each case label and three that must
 * come back unchanged; a failing row prints its errno value.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/error_code.h"

namespace vunda {
namespace {

TEST(IoStopCodeTest, MapsFullDiskAndDeviceFaults) {
  struct {
    int error_number;
    int code;
  } cases[] = {
      {ENOSPC, 101},  {EDQUOT, 101},    {EFBIG, 101},     {EROFS, 150},
      {ENXIO, 152},   {ENODEV, 152},    {ENOMEDIUM, 152}, {EIO, 162},
      {EBADF, EBADF}, {EACCES, EACCES}, {EISDIR, EISDIR},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IoStopCode(c.error_number), c.code) << c.error_number;
}

}  // namespace
}  // namespace vunda
