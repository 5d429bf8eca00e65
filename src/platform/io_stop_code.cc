#include "platform/io_stop_code.h"

#include <cerrno>

#include "linefile/io_failure.h"

namespace vunda {

namespace {

constexpr std::uint32_t kWriteProtect = 19;    // ERROR_WRITE_PROTECT
constexpr std::uint32_t kGenFailure = 31;      // ERROR_GEN_FAILURE
constexpr std::uint32_t kHandleDiskFull = 39;  // ERROR_HANDLE_DISK_FULL
constexpr std::uint32_t kDiskFull = 112;       // ERROR_DISK_FULL

}  // namespace

int PosixIoStopCode(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kDiskFullCode;
    case EROFS:
      return kWriteProtectedCode;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return kNotReadyCode;
    case EIO:
      return kGeneralFailureCode;
    default:
      return error_number;
  }
}

int WindowsIoStopCode(std::uint32_t error) {
  if (error == kHandleDiskFull || error == kDiskFull)
    return kDiskFullCode;
  if (error >= kWriteProtect && error <= kGenFailure)
    return static_cast<int>(kWriteProtectedCode + error - kWriteProtect);
  return static_cast<int>(error);
}

}  // namespace vunda
