#ifndef VUNDA_RESHAPE_LINE_CLASS_H_
#define VUNDA_RESHAPE_LINE_CLASS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "reshape/record_layout.h"

namespace vunda {

enum class LineClass : unsigned char { Wide, Narrow, Ordinary };

// The record letters: each upper-line letter with the lower-line letter
// of its narrow pairs. Every question about letters is answered from this
// table alone.
struct RecordLetterPair {
  char upper;
  char lower;
};
inline constexpr RecordLetterPair kRecordLetters[] = {{'Q', 'q'}, {'R', 'r'}};

namespace line_class_internal {

enum LetterKind : unsigned char { kNotALetter, kUpperLetter, kLowerLetter };

// What a byte is as a line's first: its kind and, for a record letter, the
// other letter of its pair. One entry a byte, so that a question costs a
// load rather than a search of kRecordLetters.
struct LetterRole {
  LetterKind kind = kNotALetter;
  char partner = 0;
};

inline constexpr std::array<LetterRole, 256> kLetterRoles = [] {
  std::array<LetterRole, 256> roles{};
  for (const RecordLetterPair& pair : kRecordLetters) {
    roles[static_cast<unsigned char>(pair.upper)] = {kUpperLetter, pair.lower};
    roles[static_cast<unsigned char>(pair.lower)] = {kLowerLetter, pair.upper};
  }
  return roles;
}();

// An empty line is looked up as this byte, which is no record letter.
inline constexpr char kNoFirstByte = '\0';
static_assert(kLetterRoles[static_cast<unsigned char>(kNoFirstByte)].kind ==
              kNotALetter);

inline const LetterRole& RoleOf(char byte) {
  return kLetterRoles[static_cast<unsigned char>(byte)];
}

// Where a line's length lies: shorter than the layout's boundary, at it,
// or longer. Lengths past the boundary by more than one are looked up as
// one past it. An empty line is looked up as kNoFirstByte, so its band
// does not matter.
enum LengthBand : unsigned char { kShort, kAtBoundary, kLong };

inline constexpr std::size_t kLongestBandedLength =
    kRecordLayout.narrow_wide_boundary + 1;

inline constexpr auto kBandOfLength = [] {
  constexpr std::size_t kBoundary = kRecordLayout.narrow_wide_boundary;
  std::array<LengthBand, kLongestBandedLength + 1> bands{};
  for (std::size_t length = 0; length < bands.size(); ++length)
    bands[length] = length < kBoundary    ? kShort
                    : length == kBoundary ? kAtBoundary
                                          : kLong;
  return bands;
}();

// A line's class by its length band and its first byte, made from the
// letters' kinds: one load answers the whole question.
inline constexpr std::array<std::array<LineClass, 256>, kLong + 1> kClassOf =
    [] {
      std::array<std::array<LineClass, 256>, kLong + 1> classes{};
      for (auto& band : classes)
        band.fill(LineClass::Ordinary);
      for (int byte = 0; byte < 256; ++byte) {
        const LetterKind kind = kLetterRoles[byte].kind;
        if (kind != kNotALetter)
          classes[kShort][byte] = LineClass::Narrow;
        if (kind == kUpperLetter)
          classes[kLong][byte] = LineClass::Wide;
      }
      return classes;
    }();

}  // namespace line_class_internal

// Wide: an upper-line letter ("Q" or "R") and longer than the layout's
// boundary. Narrow: any record letter and shorter. Everything else, a line
// at the boundary and the empty line included, is Ordinary.
// Looked up rather than decided by branches, which mixed listings defeat.
inline LineClass ClassifyLine(std::string_view line) {
  using namespace line_class_internal;
  const char first = line.empty() ? kNoFirstByte : line.front();
  const LengthBand band =
      kBandOfLength[std::min(line.size(), kLongestBandedLength)];
  return kClassOf[band][static_cast<unsigned char>(first)];
}

// The lower-line letter of the upper-line letter `upper`, as a byte of
// static storage, which outlives every line that points at it; null for
// any other byte.
inline const char* LowerOfUpper(char upper) {
  const line_class_internal::LetterRole& role =
      line_class_internal::RoleOf(upper);
  return role.kind == line_class_internal::kUpperLetter ? &role.partner
                                                        : nullptr;
}

// The upper-line letter of the lower-line letter `lower`; any other byte,
// an upper-line letter included, is returned as it is.
inline char UpperOfLower(char lower) {
  const line_class_internal::LetterRole& role =
      line_class_internal::RoleOf(lower);
  return role.kind == line_class_internal::kLowerLetter ? role.partner : lower;
}

}  // namespace vunda

#endif  // VUNDA_RESHAPE_LINE_CLASS_H_
