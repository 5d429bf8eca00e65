#ifndef VUNDA_LINEFILE_LINE_BYTES_H_
#define VUNDA_LINEFILE_LINE_BYTES_H_

// The only bytes of a line file with a meaning: CR ends a line, an LF
// right after it belongs to the line's end, and Ctrl-Z ends the input.
// Every other byte, an LF elsewhere included, is copied as it is.

namespace vunda {

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr char kCtrlZ = '\x1a';

}  // namespace vunda

#endif  // VUNDA_LINEFILE_LINE_BYTES_H_
