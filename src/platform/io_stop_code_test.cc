#include "platform/io_stop_code.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vunda {
namespace {

TEST(IoStopCodeTest, MapsPosixFullDiskAndDeviceFaults) {
  struct {
    int error_number;
    int code;
  } cases[] = {
      {ENOSPC, 101},  {EDQUOT, 101},    {EFBIG, 101},     {EROFS, 150},
      {ENXIO, 152},   {ENODEV, 152},    {ENOMEDIUM, 152}, {EIO, 162},
      {EBADF, EBADF}, {EACCES, EACCES}, {EISDIR, EISDIR},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PosixIoStopCode(c.error_number), c.code) << c.error_number;
}

TEST(IoStopCodeTest, MapsWindowsFullDiskAndDeviceFaults) {
  struct {
    std::uint32_t error;
    int code;
  } cases[] = {
      {39, 101},
      {112, 101},  // handle disk full, disk full
      {19, 150},
      {21, 152},
      {31, 162},  // write protect, not ready, gen
      {23, 154},
      {18, 18},
      {32, 32},  // CRC; just outside the range
      {2, 2},
      {5, 5},  // file not found, access denied
      {223, 101},
      {1295, 101},  // file too large, quota exceeded
      {1112, 152},
      {1167, 152},  // no media, device not connected
      {1117, 162},  // I/O device error
      // A pulled stick or a lost server, as Linux reports them.
      {55, 152},
      {1110, 152},
      {1617, 152},  // device gone, media changed
      {59, 162},
      {64, 162},  // network error, name gone
      {1006, 162},
      {1127, 162},   // volume altered, disk failed
      {1784, 1784},  // any other number is kept
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowsIoStopCode(c.error), c.code) << c.error;
}

// A pipe whose server disconnects has ended as one whose writer closed
// it; a fault is no end.
TEST(IoStopCodeTest, TellsTheEndOfAWindowsInput) {
  for (std::uint32_t ended : {38u, 109u, 233u})  // EOF, broken, disconnected
    EXPECT_TRUE(WindowsReadEnded(ended)) << ended;
  for (std::uint32_t fault : {5u, 31u, 59u, 232u})
    EXPECT_FALSE(WindowsReadEnded(fault)) << fault;
}

}  // namespace
}  // namespace vunda
