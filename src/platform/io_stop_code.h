#ifndef VUNDA_PLATFORM_IO_STOP_CODE_H_
#define VUNDA_PLATFORM_IO_STOP_CODE_H_

// The I/O stop code for the error number of a failed read, write or close,
// for each platform. Both are pure and build everywhere, so that both
// mappings are tested natively. A full disk or file-size limit is
// kDiskFullCode; a device fault is 150 plus its device-fault number
// (kWriteProtectedCode, kNotReadyCode, kGeneralFailureCode); any other
// error keeps its own number.

#include <cstdint>

namespace vunda {

// For an errno value.
int PosixIoStopCode(int error_number);

// For a Windows error number (GetLastError). The device faults are
// ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31).
int WindowsIoStopCode(std::uint32_t error);

// True when a Windows read that failed with `error` met the end of its
// input rather than a fault: the end of a file, or a pipe whose other end
// has gone, whether it closed (ERROR_BROKEN_PIPE) or its server
// disconnected (ERROR_PIPE_NOT_CONNECTED).
bool WindowsReadEnded(std::uint32_t error);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_IO_STOP_CODE_H_
