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

// What reaches the file system for the name `name`, whose full path is
// `full_path`: the name itself while the full path fits MAX_PATH (less
// the 12 characters a directory keeps for an 8.3 name), since a relative
// name too is limited by its full length; the long form beyond.
std::wstring NameForFileSystem(const std::wstring& name,
                               const std::wstring& full_path);

// True when `name` names a device or a pipe rather than a file: the device
// namespace ("\\.\pipe\x", "\\.\COM1", "\\?\pipe\x") or a reserved
// device name in any folder and with any extension ("NUL", "con.txt",
// "CONOUT$"). Opening one only to learn what it is would connect to it,
// which uses up a single-instance pipe's one connection.
bool NamesDevice(const std::wstring& name);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_LONG_PATH_H_
