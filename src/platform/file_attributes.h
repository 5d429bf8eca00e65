#ifndef VUNDA_PLATFORM_FILE_ATTRIBUTES_H_
#define VUNDA_PLATFORM_FILE_ATTRIBUTES_H_

// What a Windows file's attributes mean to a run, as pure functions, so
// that they are tested natively.

#include <cstdint>

namespace vunda {

// True for a file that is neither a directory nor a link, given its file
// attributes and, for one with a reparse point, the point's tag. Only
// symbolic links and mount points (junctions) lead elsewhere; a
// deduplicated file, a cloud placeholder or any other reparse point is the
// file itself, which a run reads, replaces and compares like any other.
bool IsRegularWindowsFile(std::uint32_t attributes, std::uint32_t reparse_tag);

// The attributes that the converted file takes over from the input it
// replaces: read-only, hidden, system and archive, as Linux carries over
// the mode; FILE_ATTRIBUTE_NORMAL when it has none of them.
std::uint32_t CarriedWindowsAttributes(std::uint32_t input_attributes);

// `attributes` without read-only, as a file is given them to be removed:
// FILE_ATTRIBUTE_NORMAL when nothing else is left, since attributes of 0
// tell Windows to change nothing.
std::uint32_t WithoutReadOnly(std::uint32_t attributes);

// The attributes a temp file is created with for an input that has
// `input_attributes`: encrypted when the input is, so that its text never
// reaches the disk in the clear, else FILE_ATTRIBUTE_NORMAL.
std::uint32_t TempFileAttributes(std::uint32_t input_attributes);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_FILE_ATTRIBUTES_H_
