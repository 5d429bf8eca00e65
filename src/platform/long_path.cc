/*
 * Works on Windows paths purely as text, without a call to the file system. NameForFileSystem
 * measures the full path and turns to LongPathForm once it is too long; WithoutDevicePrefix goes
 * the other way. It and NamesDevice both start from DevicePrefixLength and so take either slash in
 * a prefix, while LongPathForm looks for backslashes only and relies on a normalised path.
 */
#include "platform/long_path.h"

#include <cwctype>

namespace vunda {

std::wstring LongPathForm(const std::wstring& full_path) {
  if (full_path.rfind(L"\\\\?\\", 0) == 0 ||
      full_path.rfind(L"\\\\.\\", 0) == 0)
    return full_path;
  // Must come after the test above: a prefixed path begins with two backslashes too and would be
  // taken for a share.
  if (full_path.rfind(L"\\\\", 0) == 0)
    return L"\\\\?\\UNC\\" + full_path.substr(2);
  return L"\\\\?\\" + full_path;
}

std::wstring NameForFileSystem(const std::wstring& name,
                               const std::wstring& full_path) {
  constexpr std::size_t kMaxPath = 260;  // MAX_PATH
  constexpr std::size_t kRoomForShortName = 12;
  // The limit is 260 - 12 = 248: a full path of 247 characters keeps its name, one of 248 gets the
  // long form.
  return full_path.size() < kMaxPath - kRoomForShortName
             ? name
             : LongPathForm(full_path);
}

namespace {

bool SameLetters(const std::wstring& a, const wchar_t* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i]))
      return false;
  }
  // Both must end together, so "nully" does not match "NUL".
  return i == a.size() && !b[i];
}

bool IsReservedDeviceName(std::wstring base) {
  // Windows ignores an extension and trailing spaces on these.
  base = base.substr(0, base.find(L'.'));
  while (!base.empty() && base.back() == L' ')
    base.pop_back();
  for (const wchar_t* device :
       {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (SameLetters(base, device))
      return true;
  }
  // The ports' numbers, and the superscript digits Windows takes for them.
  const auto port_number = [](wchar_t c) {
    return (c >= L'1' && c <= L'9') || c == L'\u00b9' || c == L'\u00b2' ||
           c == L'\u00b3';
  };
  // The size test comes first: it rules out "com10" and keeps base[3] in range for "COM".
  return base.size() == 4 &&
         (SameLetters(base.substr(0, 3), L"COM") ||
          SameLetters(base.substr(0, 3), L"LPT")) &&
         port_number(base[3]);
}

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// True when `rest`, what follows a device-namespace prefix, is the path of
// a file: on a drive ("C:\..."), a share ("UNC\server\...") or a volume
// named by its GUID ("Volume{...}\...").
bool NamesAFileInTheDeviceNamespace(const std::wstring& rest) {
  if (rest.size() >= 3 && std::iswalpha(rest[0]) && rest[1] == L':' &&
      IsSlash(rest[2]))
    return true;
  if (rest.size() >= 4 && SameLetters(rest.substr(0, 3), L"UNC") &&
      IsSlash(rest[3]))
    return true;
  const std::size_t close = rest.find(L'}');
  return SameLetters(rest.substr(0, 7), L"Volume{") &&
         close != std::wstring::npos && close + 1 < rest.size() &&
         IsSlash(rest[close + 1]);
}

}  // namespace

bool NamesDevice(const std::wstring& name) {
  if (const std::size_t prefix = DevicePrefixLength(std::wstring_view(name)))
    return !NamesAFileInTheDeviceNamespace(name.substr(prefix));
  // The colon cuts too, so that "C:NUL" is judged as "NUL".
  const std::size_t cut = name.find_last_of(L"\\/:");
  return IsReservedDeviceName(cut == std::wstring::npos ? name
                                                        : name.substr(cut + 1));
}

std::wstring WithoutDevicePrefix(const std::wstring& full_path) {
  const std::size_t prefix = DevicePrefixLength(std::wstring_view(full_path));
  const std::wstring rest = full_path.substr(prefix);
  // "UNC\server\s" loses its first four characters and gains two backslashes: "\\server\s".
  // Without a prefix nothing is rewritten.
  if (prefix && rest.size() >= 4 && SameLetters(rest.substr(0, 3), L"UNC") &&
      IsSlash(rest[3]))
    return L"\\\\" + rest.substr(4);
  return rest;
}

}  // namespace vunda
