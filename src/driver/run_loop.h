#ifndef VUNDA_DRIVER_RUN_LOOP_H_
#define VUNDA_DRIVER_RUN_LOOP_H_

#include <optional>

#include "driver/run_end.h"
#include "linefile/file_port.h"
#include "reshape/split_arrangement.h"

namespace vunda {

// Passes every input line through a RecordReshaper into the output, then
// closes the input and the output. Returns nothing when all went through,
// or the failed read, write or close that stopped it.
std::optional<IoStop> RunLoop(SplitArrangement arrangement, InputFile* input,
                              OutputFile* output);

}  // namespace vunda

#endif  // VUNDA_DRIVER_RUN_LOOP_H_
