#ifndef VUNDA_RESHAPE_WIDE_SPLIT_H_
#define VUNDA_RESHAPE_WIDE_SPLIT_H_

#include <string>
#include <string_view>

#include "reshape/split_arrangement.h"

namespace vunda {

// Splits a wide record line into its narrow pair. The upper line keeps the
// letter, the key, three fields and the tail; the lower line gets the
// lower-case letter, the key and the other three fields. A wide line shorter
// than 98 bytes gives short or empty pieces. Both outputs are overwritten,
// reusing their storage.
void SplitWide(std::string_view wide, SplitArrangement arrangement,
               std::string* upper, std::string* lower);

}  // namespace vunda

#endif  // VUNDA_RESHAPE_WIDE_SPLIT_H_
