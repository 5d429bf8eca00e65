/*
 * Sorts an errno value into a stop code with one switch; a value without a case, 0 included, comes
 * back unchanged.
 */
#include <cerrno>

#include "platform/error_code.h"

namespace vunda {

int IoStopCode(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    case EROFS:
      return 150;  // write-protected
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 152;  // not ready
    case EIO:
      return 162;  // general failure
    default:
      return error_number;
  }
}

}  // namespace vunda
