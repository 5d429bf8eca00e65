#ifndef VUNDA_DRIVER_IO_STOP_H_
#define VUNDA_DRIVER_IO_STOP_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "linefile/io_failure.h"

namespace vunda {

class Console;

// A failed read, write or close, with the input line it happened at.
struct IoStop {
  IoFailure failure;
  // The line being read for a read failure; otherwise the last line read.
  std::uint64_t line_number;
};

// "Runtime error NNN at OOOO:LLLL." and CR LF: the code in three decimal
// digits, the operation and the low 16 bits of the line number in hex.
std::string IoStopReport(const IoStop& stop);

// Ends the run after a failed read, write or close: reports it on
// `standard_output` and returns the code as exit status, unless a break
// was noted.
int StopOnIo(Console* console, std::FILE* standard_output, const IoStop& stop);

}  // namespace vunda

#endif  // VUNDA_DRIVER_IO_STOP_H_
