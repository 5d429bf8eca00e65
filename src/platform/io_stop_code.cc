#include "platform/io_stop_code.h"

#include <cerrno>

#include "linefile/io_failure.h"

namespace vunda {

namespace {

// The Windows error numbers, under their own names.
constexpr std::uint32_t kErrorWriteProtect = 19;
constexpr std::uint32_t kErrorGenFailure = 31;
constexpr std::uint32_t kErrorHandleDiskFull = 39;
constexpr std::uint32_t kErrorDevNotExist = 55;
constexpr std::uint32_t kErrorUnexpNetErr = 59;
constexpr std::uint32_t kErrorNetnameDeleted = 64;
constexpr std::uint32_t kErrorHandleEof = 38;
constexpr std::uint32_t kErrorBrokenPipe = 109;
constexpr std::uint32_t kErrorDiskFull = 112;
constexpr std::uint32_t kErrorPipeNotConnected = 233;
constexpr std::uint32_t kErrorFileTooLarge = 223;
constexpr std::uint32_t kErrorFileInvalid = 1006;
constexpr std::uint32_t kErrorMediaChanged = 1110;
constexpr std::uint32_t kErrorNoMediaInDrive = 1112;
constexpr std::uint32_t kErrorIoDevice = 1117;
constexpr std::uint32_t kErrorDiskOperationFailed = 1127;
constexpr std::uint32_t kErrorDeviceNotConnected = 1167;
constexpr std::uint32_t kErrorDiskQuotaExceeded = 1295;
constexpr std::uint32_t kErrorDeviceRemoved = 1617;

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
    case kErrorHandleDiskFull:
    case kErrorDiskFull:
    case kErrorFileTooLarge:
    case kErrorDiskQuotaExceeded:
      return kDiskFullCode;
    case kErrorDevNotExist:
    case kErrorMediaChanged:
    case kErrorNoMediaInDrive:
    case kErrorDeviceNotConnected:
    case kErrorDeviceRemoved:
      return kNotReadyCode;
    case kErrorUnexpNetErr:
    case kErrorNetnameDeleted:
    case kErrorFileInvalid:
    case kErrorIoDevice:
    case kErrorDiskOperationFailed:
      return kGeneralFailureCode;
    default:
      break;
  }
  if (error >= kErrorWriteProtect && error <= kErrorGenFailure)
    return static_cast<int>(kWriteProtectedCode + error - kErrorWriteProtect);
  return static_cast<int>(error);
}

bool WindowsReadEnded(std::uint32_t error) {
  return error == kErrorHandleEof || error == kErrorBrokenPipe ||
         error == kErrorPipeNotConnected;
}

}  // namespace vunda
