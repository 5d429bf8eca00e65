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

}  // namespace vunda
