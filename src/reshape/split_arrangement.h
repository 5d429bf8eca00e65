#ifndef VUNDA_RESHAPE_SPLIT_ARRANGEMENT_H_
#define VUNDA_RESHAPE_SPLIT_ARRANGEMENT_H_

namespace vunda {

// Which fields of a wide record go to which line of its narrow pair: each
// enumerator is the row of that number in kRecordLayout's arrangements
// (record_layout.h), Interleaved the default and Block chosen by /err.
enum class SplitArrangement { Interleaved, Block };

}  // namespace vunda

#endif  // VUNDA_RESHAPE_SPLIT_ARRANGEMENT_H_
