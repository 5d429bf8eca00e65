#ifndef VUNDA_RESHAPE_RECORD_LAYOUT_H_
#define VUNDA_RESHAPE_RECORD_LAYOUT_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace vunda {

// A range of a line's columns, counted from 1, one byte a column.
struct ColumnRange {
  std::size_t first;
  std::size_t last;

  constexpr std::size_t width() const { return last - first + 1; }
};

inline constexpr std::size_t kMostFields = 8;
inline constexpr std::size_t kMostArrangements = 4;

// Where a record line holds what, the one place that says it. Column 1
// holds the record letter, then come the key and the fields, each of a
// fixed width, then a free tail. A wide line carries every field; its
// split keeps half of them on an upper narrow line, after the letter and
// the key, and puts the key and the other half on a lower one, each
// arrangement choosing which go where; the join puts a pair's field slots
// back, the upper line's and the lower line's by turns, then the upper
// line's tail. What else the reshaper knows of records (the tail's first
// column, the longest fixed part, the pieces a line is made of, the key
// the pairing compares) is computed from this table when compiled.
struct RecordLayout {
  std::size_t key_width;
  std::size_t field_width;
  std::size_t fields;  // an even number, half on each line of a pair
  // Narrow lines are shorter than this, wide lines longer, and a line of
  // this length is no record line: a given of the format, as the widths
  // are, not a sum of them.
  std::size_t narrow_wide_boundary;
  std::size_t arrangements;
  // For each arrangement, the fields (counted from 1) of the upper line's
  // slots in order, then those of the lower line's.
  std::array<std::array<std::size_t, kMostFields>, kMostArrangements> fields_of;

  // The field slots of a narrow line.
  constexpr std::size_t slots() const { return fields / 2; }
  constexpr ColumnRange Key() const { return {2, 1 + key_width}; }
  // Field `number`, counted from 1; a narrow line's slot `number` takes
  // the same columns.
  constexpr ColumnRange Field(std::size_t number) const {
    const std::size_t first = Key().last + 1 + (number - 1) * field_width;
    return {first, first + field_width - 1};
  }
  constexpr std::size_t TailFirst() const { return Field(fields).last + 1; }
  // A narrow upper line may carry a tail past its slots.
  constexpr std::size_t NarrowTailFirst() const {
    return Field(slots()).last + 1;
  }
  // The most fixed columns a line has: a whole record's.
  constexpr std::size_t FixedBytes() const { return TailFirst() - 1; }
  constexpr std::size_t UpperField(std::size_t arrangement,
                                   std::size_t slot) const {
    return fields_of[arrangement][slot];
  }
  constexpr std::size_t LowerField(std::size_t arrangement,
                                   std::size_t slot) const {
    return fields_of[arrangement][slots() + slot];
  }

  // True when the table describes a record: every arrangement places each
  // field once, and a narrow line's fixed part is a narrow line.
  constexpr bool Valid() const {
    if (fields == 0 || fields % 2 != 0 || fields > kMostFields ||
        arrangements == 0 || arrangements > kMostArrangements ||
        key_width == 0 || field_width == 0 ||
        NarrowTailFirst() > narrow_wide_boundary)
      return false;
    for (std::size_t a = 0; a < arrangements; ++a) {
      for (std::size_t field = 1; field <= fields; ++field) {
        std::size_t placed = 0;
        for (std::size_t i = 0; i < fields; ++i)
          placed += fields_of[a][i] == field;
        if (placed != 1)
          return false;
      }
    }
    return true;
  }
};

// The listings' own, as the README's and the manual's column tables show
// it (the configure checks them against it), with the two arrangements in
// the order of SplitArrangement's enumerators: Interleaved (the odd fields
// on the upper line, the even ones on the lower) and Block (the first half
// above, the second below).
inline constexpr RecordLayout kRecordLayout{
    .key_width = 13,
    .field_width = 14,
    .fields = 6,
    .narrow_wide_boundary = 78,
    .arrangements = 2,
    .fields_of = {{{1, 3, 5, 2, 4, 6}, {1, 2, 3, 4, 5, 6}}},
};
static_assert(kRecordLayout.Valid());

// The bytes of `range` that `line` really has: fewer when the line ends
// inside the range, none when it ends before it. Never padded.
inline std::string_view Columns(std::string_view line, ColumnRange range) {
  if (line.size() < range.first)
    return {};
  return line.substr(range.first - 1, range.width());
}

// The bytes of `line` from column `first` to its end.
inline std::string_view ColumnsFrom(std::string_view line, std::size_t first) {
  if (line.size() < first)
    return {};
  return line.substr(first - 1);
}

// The fixed pieces that one line of a split or a join is made of, in
// order, each a range of columns of one line: ranges that follow one
// another are one piece.
struct LinePieces {
  std::array<ColumnRange, kMostFields + 1> ranges{};
  std::size_t count = 0;

  constexpr void Add(ColumnRange range) {
    if (count > 0 && ranges[count - 1].last + 1 == range.first)
      ranges[count - 1].last = range.last;
    else
      ranges[count++] = range;
  }
};

// The split's upper line under `arrangement`: the letter, the key and the
// upper fields, from the wide line (the tail follows).
constexpr LinePieces UpperOfSplit(const RecordLayout& layout,
                                  std::size_t arrangement) {
  LinePieces pieces;
  pieces.Add({1, layout.Key().last});
  for (std::size_t slot = 0; slot < layout.slots(); ++slot)
    pieces.Add(layout.Field(layout.UpperField(arrangement, slot)));
  return pieces;
}

// The split's lower line, after its letter: the key and the lower fields.
constexpr LinePieces LowerOfSplit(const RecordLayout& layout,
                                  std::size_t arrangement) {
  LinePieces pieces;
  pieces.Add(layout.Key());
  for (std::size_t slot = 0; slot < layout.slots(); ++slot)
    pieces.Add(layout.Field(layout.LowerField(arrangement, slot)));
  return pieces;
}

// The most pieces a released line is made of, its free ones included: a
// join's (the upper line's letter, key and first slot, then one slot of
// each line by turns, then the tail), or a split line's.
constexpr std::size_t MostPieces(const RecordLayout& layout) {
  std::size_t most = 2 * layout.slots() + 1;
  for (std::size_t a = 0; a < layout.arrangements; ++a) {
    const std::size_t upper = UpperOfSplit(layout, a).count + 1;  // the tail
    const std::size_t lower = LowerOfSplit(layout, a).count + 1;  // letter
    most = upper > most ? upper : most;
    most = lower > most ? lower : most;
  }
  return most;
}

}  // namespace vunda

#endif  // VUNDA_RESHAPE_RECORD_LAYOUT_H_
