#ifndef VUNDA_RESHAPE_WIDE_SPLIT_H_
#define VUNDA_RESHAPE_WIDE_SPLIT_H_

#include <string_view>

#include "reshape/output_line.h"
#include "reshape/split_arrangement.h"

namespace vunda {

// Splits a wide record line into its narrow pair, as views into `wide`
// assigned to `upper` and `lower`. The upper line keeps the letter, the key,
// three fields and the tail; the lower line gets the lower-case letter, the key
// and the other three fields. A wide line shorter than 98 bytes gives short or
// empty pieces.
void SplitWide(std::string_view wide, SplitArrangement arrangement,
               OutputLine* upper, OutputLine* lower);

}  // namespace vunda

#endif  // VUNDA_RESHAPE_WIDE_SPLIT_H_
