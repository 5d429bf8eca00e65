#include "reshape/record_reshaper.h"

namespace vunda {

// One row of the layout's arrangements for each SplitArrangement.
static_assert(kRecordLayout.arrangements ==
              static_cast<std::size_t>(SplitArrangement::Block) + 1);

template class BasicRecordReshaper<kRecordLayout>;

}  // namespace vunda
