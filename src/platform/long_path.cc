/*
 * Sorts and rewrites Windows path names by their text alone, without asking the file system.
 * NameForFileSystem hands long paths to LongPathForm, while NamesDevice checks prefixes first and
 * then passes the last component to IsReservedDeviceName.
 */
#include "platform/long_path.h"

#include <cwctype>

namespace vunda {

std::wstring LongPathForm(const std::wstring& full_path) {
  if (full_path.rfind(L"\\\\?\\", 0) == 0 ||
      full_path.rfind(L"\\\\.\\", 0) == 0)
    return full_path;
  // Must follow the test above, whose prefixes also begin with two backslashes.
  if (full_path.rfind(L"\\\\", 0) == 0)
    return L"\\\\?\\UNC\\" + full_path.substr(2);
  return L"\\\\?\\" + full_path;
}

std::wstring NameForFileSystem(const std::wstring& name,
                               const std::wstring& full_path) {
  constexpr std::size_t kMaxPath = 260;  // MAX_PATH
  constexpr std::size_t kRoomForShortName = 12;
  // The limit is 248: a full path of 247 characters keeps `name`, one of 248 does not.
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
  // Both must end together, so "CON" does not match "console".
  return i == a.size() && !b[i];
}

bool IsReservedDeviceName(std::wstring base) {
  // Windows ignores an extension and trailing spaces on these.
  base = base.substr(0, base.find(L'.'));
  // "com9 .lst" has become "com9 " here and leaves as "com9".
  while (!base.empty() && base.back() == L' ')
    base.pop_back();
  for (const wchar_t* device :
       {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (SameLetters(base, device))
      return true;
  }
  // The length test rules out "com10" and keeps base[3] in range.
  return base.size() == 4 &&
         (SameLetters(base.substr(0, 3), L"COM") ||
          SameLetters(base.substr(0, 3), L"LPT")) &&
         base[3] >= L'1' && base[3] <= L'9';
}

}  // namespace

bool NamesDevice(const std::wstring& name) {
  if (name.rfind(L"\\\\.\\", 0) == 0)
    return true;
  if (name.rfind(L"\\\\?\\", 0) == 0) {
    const std::wstring rest = name.substr(4);
    return !(rest.size() >= 2 && rest[1] == L':') &&
           !SameLetters(rest.substr(0, 4), L"UNC\\");
  }
  // The colon also separates, so "C:nul" is checked as "nul".
  const std::size_t cut = name.find_last_of(L"\\/:");
  return IsReservedDeviceName(cut == std::wstring::npos ? name
                                                        : name.substr(cut + 1));
}

}  // namespace vunda
