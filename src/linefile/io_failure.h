#ifndef VUNDA_LINEFILE_IO_FAILURE_H_
#define VUNDA_LINEFILE_IO_FAILURE_H_

#include <cstdint>

namespace vunda {

// The operation during which reading or writing a line file failed. The
// values are part of the I/O stop's report, so they never change.
enum class IoOperation {
  ReadInput = 1,
  WriteOutput = 2,
  CloseInput = 3,
  CloseOutput = 4,
};

// The I/O stop codes that mean the same on every platform; any other code
// is the platform's own error number. 101 is the old runtime's disk write
// error: a write carried out only in part, which is what a full disk or a
// file-size limit makes of it, so those errors report 101 as well. A device
// fault is 150 plus the device-fault number of the old disk interface.
inline constexpr int kDiskFullCode = 101;
inline constexpr int kWriteProtectedCode = 150;
inline constexpr int kNotReadyCode = 152;
inline constexpr int kGeneralFailureCode = 162;

// The line files report every failure of the file underneath by throwing
// IoFailure: the run cannot go on, so the driver turns it into the I/O
// stop.
struct IoFailure {
  IoOperation operation;
  int code;
  // The input line it happened at, the I/O stop's place: for a read, the
  // line being read; for a write, the line whose processing completed the
  // failing unit; for a close, the last line read.
  std::uint64_t line;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_IO_FAILURE_H_
