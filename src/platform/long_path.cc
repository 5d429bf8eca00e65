#include "platform/long_path.h"

namespace vunda {

std::wstring LongPathForm(const std::wstring& full_path) {
  if (full_path.rfind(L"\\\\?\\", 0) == 0 ||
      full_path.rfind(L"\\\\.\\", 0) == 0)
    return full_path;
  if (full_path.rfind(L"\\\\", 0) == 0)
    return L"\\\\?\\UNC\\" + full_path.substr(2);
  return L"\\\\?\\" + full_path;
}

std::wstring NameForFileSystem(const std::wstring& name,
                               const std::wstring& full_path) {
  constexpr std::size_t kMaxPath = 260;  // MAX_PATH
  constexpr std::size_t kRoomForShortName = 12;
  return full_path.size() < kMaxPath - kRoomForShortName
             ? name
             : LongPathForm(full_path);
}

}  // namespace vunda
