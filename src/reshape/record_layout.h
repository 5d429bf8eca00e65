#ifndef VUNDA_RESHAPE_RECORD_LAYOUT_H_
#define VUNDA_RESHAPE_RECORD_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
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

// Copies `size` bytes. The pieces of a record line are mostly 14 or 28
// bytes long; two overlapping fixed-size copies move those without a call.
inline void CopyPiece(char* to, const char* from, std::size_t size) {
  if (size > 32) {
    std::memcpy(to, from, size);
  } else if (size >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else {
    for (std::size_t i = 0; i < size; ++i)
      to[i] = from[i];
  }
}

// Overwrites `*out` with `pieces` end to end, reusing its storage.
template <std::size_t N>
void Concatenate(const std::array<std::string_view, N>& pieces,
                 std::string* out) {
  std::size_t total = 0;
  for (std::string_view piece : pieces)
    total += piece.size();
  out->resize(total);
  char* next = out->data();
  for (std::string_view piece : pieces) {
    CopyPiece(next, piece.data(), piece.size());
    next += piece.size();
  }
}

}  // namespace vunda

#endif  // VUNDA_RESHAPE_RECORD_LAYOUT_H_
