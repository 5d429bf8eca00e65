#ifndef VUNDA_RESHAPE_RECORD_LAYOUT_H_
#define VUNDA_RESHAPE_RECORD_LAYOUT_H_

#include <cstddef>
#include <string_view>

namespace vunda {

// Fixed columns of a record line, counted from 1, one byte per column.
// Column 1 holds the record letter, 2-14 the key, then six 14-column
// fields from column 15 to 98, and a free tail from column 99 on.
struct ColumnRange {
  std::size_t first;
  std::size_t last;
};

inline constexpr ColumnRange kKey{2, 14};
inline constexpr ColumnRange kLetterKeyField1{1, 28};
inline constexpr ColumnRange kField1{15, 28};
inline constexpr ColumnRange kField2{29, 42};
inline constexpr ColumnRange kField3{43, 56};
inline constexpr ColumnRange kField4{57, 70};
inline constexpr ColumnRange kField5{71, 84};
inline constexpr ColumnRange kField6{85, 98};
inline constexpr ColumnRange kLetterKeyFields123{1, 56};
inline constexpr ColumnRange kFields456{57, 98};
inline constexpr std::size_t kTailFirst = 99;
// A narrow upper line may carry its tail from here on.
inline constexpr std::size_t kNarrowTailFirst = 57;

// The bytes of `range` that `line` really has: fewer when the line ends
// inside the range, none when it ends before it. Never padded.
inline std::string_view Columns(std::string_view line, ColumnRange range) {
  if (line.size() < range.first)
    return {};
  return line.substr(range.first - 1, range.last - range.first + 1);
}

// The bytes of `line` from column `first` to its end.
inline std::string_view ColumnsFrom(std::string_view line, std::size_t first) {
  if (line.size() < first)
    return {};
  return line.substr(first - 1);
}

}  // namespace vunda

#endif  // VUNDA_RESHAPE_RECORD_LAYOUT_H_
