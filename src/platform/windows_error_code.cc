/*
 * Maps an error number to a stop code with two tests on its value, keeping no state.
 */
#include "platform/windows_error_code.h"

namespace vunda {

namespace {

constexpr std::uint32_t kWriteProtect = 19;    // ERROR_WRITE_PROTECT
constexpr std::uint32_t kGenFailure = 31;      // ERROR_GEN_FAILURE
constexpr std::uint32_t kHandleDiskFull = 39;  // ERROR_HANDLE_DISK_FULL
constexpr std::uint32_t kDiskFull = 112;       // ERROR_DISK_FULL

}  // namespace

int WindowsIoStopCode(std::uint32_t error) {
  if (error == kHandleDiskFull || error == kDiskFull)
    return 101;
  // The offset from 19 is added to 150, so error 23 gives 150 + 23 - 19 = 154.
  if (error >= kWriteProtect && error <= kGenFailure)
    return static_cast<int>(150 + error - kWriteProtect);
  return static_cast<int>(error);
}

}  // namespace vunda
