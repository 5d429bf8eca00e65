#include "platform/io_stop_code.h"

#include <cerrno>

#include "linefile/io_failure.h"

namespace vunda {

namespace {

constexpr std::uint32_t kWriteProtect = 19;          // ERROR_WRITE_PROTECT
constexpr std::uint32_t kGenFailure = 31;            // ERROR_GEN_FAILURE
constexpr std::uint32_t kHandleDiskFull = 39;        // ERROR_HANDLE_DISK_FULL
constexpr std::uint32_t kDevNotExist = 55;           // ERROR_DEV_NOT_EXIST
constexpr std::uint32_t kUnexpNetErr = 59;           // ERROR_UNEXP_NET_ERR
constexpr std::uint32_t kNetnameDeleted = 64;        // ERROR_NETNAME_DELETED
constexpr std::uint32_t kDiskFull = 112;             // ERROR_DISK_FULL
constexpr std::uint32_t kFileTooLarge = 223;         // ERROR_FILE_TOO_LARGE
constexpr std::uint32_t kFileInvalid = 1006;         // ERROR_FILE_INVALID
constexpr std::uint32_t kMediaChanged = 1110;        // ERROR_MEDIA_CHANGED
constexpr std::uint32_t kNoMediaInDrive = 1112;      // ERROR_NO_MEDIA_IN_DRIVE
constexpr std::uint32_t kIoDevice = 1117;            // ERROR_IO_DEVICE
constexpr std::uint32_t kDiskOperationFailed = 1127; // ERROR_DISK_OPERATION_FAILED
constexpr std::uint32_t kDeviceNotConnected = 1167;  // ERROR_DEVICE_NOT_CONNECTED
constexpr std::uint32_t kQuotaExceeded = 1295;       // ERROR_DISK_QUOTA_EXCEEDED
constexpr std::uint32_t kDeviceRemoved = 1617;       // ERROR_DEVICE_REMOVED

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

// The same meanings as on POSIX: a quota or a file-size limit is a full
// disk as EDQUOT and EFBIG are; a missing, changed or removed medium or
// device is not ready as ENOMEDIUM, ENXIO and ENODEV are; and an I/O
// device error, a failed disk operation, a volume changed under an open
// file or a lost network server is a general failure, the EIO that Linux
// reports for a pulled stick or a dead server.
int WindowsIoStopCode(std::uint32_t error) {
  switch (error) {
    case kHandleDiskFull:
    case kDiskFull:
    case kFileTooLarge:
    case kQuotaExceeded:
      return kDiskFullCode;
    case kDevNotExist:
    case kMediaChanged:
    case kNoMediaInDrive:
    case kDeviceNotConnected:
    case kDeviceRemoved:
      return kNotReadyCode;
    case kUnexpNetErr:
    case kNetnameDeleted:
    case kFileInvalid:
    case kIoDevice:
    case kDiskOperationFailed:
      return kGeneralFailureCode;
    default:
      break;
  }
  if (error >= kWriteProtect && error <= kGenFailure)
    return static_cast<int>(kWriteProtectedCode + error - kWriteProtect);
  return static_cast<int>(error);
}

}  // namespace vunda
