#ifndef VUNDA_PLATFORM_WINDOWS_ERROR_CODE_H_
#define VUNDA_PLATFORM_WINDOWS_ERROR_CODE_H_

#include <cstdint>

namespace vunda {

// The I/O stop code for a Windows error number: a full disk is 101, a
// device fault from ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31) is
// 150 plus its device-fault number (so 150 write-protected, 152 not ready,
// 162 general failure), and any other error keeps its own number.
int WindowsIoStopCode(std::uint32_t error);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_WINDOWS_ERROR_CODE_H_
