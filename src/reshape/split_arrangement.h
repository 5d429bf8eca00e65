#ifndef VUNDA_RESHAPE_SPLIT_ARRANGEMENT_H_
#define VUNDA_RESHAPE_SPLIT_ARRANGEMENT_H_

namespace vunda {

// Which fields of a wide record go to which line of its narrow pair.
// Interleaved: fields 1, 3, 5 on the upper line and 2, 4, 6 on the lower.
// Block: fields 1, 2, 3 on the upper line and 4, 5, 6 on the lower.
enum class SplitArrangement { Interleaved, Block };

}  // namespace vunda

#endif  // VUNDA_RESHAPE_SPLIT_ARRANGEMENT_H_
