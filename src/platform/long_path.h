#ifndef VUNDA_PLATFORM_LONG_PATH_H_
#define VUNDA_PLATFORM_LONG_PATH_H_

// Windows paths beyond MAX_PATH reach the file system only in their long
// form, with the \\?\ prefix, which turns off the name's interpretation:
// so it is given only to a full path, already normalised. Pure, so that
// it is tested natively.

#include <string>

namespace vunda {

// The long form of the full path `full_path`: "\\?\C:\dir\file" for
// "C:\dir\file", "\\?\UNC\server\share\file" for "\\server\share\file";
// a path in long form already, or one of a device, stays as it is.
std::wstring LongPathForm(const std::wstring& full_path);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_LONG_PATH_H_
