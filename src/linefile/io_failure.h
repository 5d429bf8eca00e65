#ifndef VUNDA_LINEFILE_IO_FAILURE_H_
#define VUNDA_LINEFILE_IO_FAILURE_H_

namespace vunda {

// The operation during which reading or writing a line file failed. The
// values are part of the I/O stop's report, so they never change.
enum class IoOperation {
  ReadInput = 1,
  WriteOutput = 2,
  CloseInput = 3,
  CloseOutput = 4,
};

// I/O stop code for a write that the platform carried out only in part.
inline constexpr int kPartialWriteCode = 101;

// Thrown by the line files when an underlying read, write or close fails.
// The run cannot go on, so the driver turns it into the I/O stop.
struct IoFailure {
  IoOperation operation;
  int code;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_IO_FAILURE_H_
