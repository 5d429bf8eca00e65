#ifndef VUNDA_PLATFORM_LONG_PATH_H_
#define VUNDA_PLATFORM_LONG_PATH_H_

// Windows paths beyond MAX_PATH reach the file system only in their long
// form, with the \\?\ prefix, which turns off the name's interpretation:
// so it is given only to a full path, already normalised. Pure, so that
// it is tested natively.

#include <cstddef>
#include <string>
#include <string_view>

namespace vunda {

// The length of the device-namespace prefix that `name` begins with,
// "\\.\" or "\\?\", written with either slash ("//?/C:/a.lst" opens as
// "\\?\C:\a.lst" does, once normalised); 0 for none.
template <typename Char>
std::size_t DevicePrefixLength(std::basic_string_view<Char> name) {
  const auto slash = [](Char c) { return c == Char('\\') || c == Char('/'); };
  return name.size() >= 4 && slash(name[0]) && slash(name[1]) &&
                 (name[2] == Char('?') || name[2] == Char('.')) &&
                 slash(name[3])
             ? 4
             : 0;
}

// `full_path` without its device-namespace or long-path prefix, so that
// one file's full paths compare equal however they were written: "C:\a"
// for "\\?\C:\a" and "\\.\C:\a", "\\server\s" for "\\?\UNC\server\s".
std::wstring WithoutDevicePrefix(const std::wstring& full_path);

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

// True when `name` names a device or a pipe rather than a file: in the
// device namespace, whichever way its prefix is written, anything but a
// path on a drive, a share or a volume ("\\.\pipe\x", "\\.\COM1", "\\?\C:",
// where "\\.\C:\a.lst" is a file); or a reserved device name in any
// folder, after a drive and with any extension ("NUL", "con.txt", "C:NUL",
// "CONOUT$", "COM" and a superscript one). Opening one only to learn what
// it is would connect to it, which uses up a single-instance pipe's one
// connection.
bool NamesDevice(const std::wstring& name);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_LONG_PATH_H_
