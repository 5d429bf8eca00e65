#ifndef VUNDA_PLATFORM_ERROR_CODE_H_
#define VUNDA_PLATFORM_ERROR_CODE_H_

namespace vunda {

// The I/O stop code for the platform error number of a failed read, write
// or close: a full disk or file-size limit is 101, a device fault is 150 or
// more, and any other error keeps its own number.
int IoStopCode(int error_number);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_ERROR_CODE_H_
