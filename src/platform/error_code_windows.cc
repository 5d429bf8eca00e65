/*
 * Converts the error number to unsigned 32 bits and returns WindowsIoStopCode's answer.
 */
#include "platform/error_code.h"
#include "platform/windows_error_code.h"

namespace vunda {

int IoStopCode(int error_number) {
  return WindowsIoStopCode(static_cast<std::uint32_t>(error_number));
}

}  // namespace vunda
