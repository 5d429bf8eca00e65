/*
 * Turns a file's identity, or failing that its hashed path, into fixed-width hex, so that the same
 * facts give the same name in any process.
 */
#include "platform/run_mark.h"

#include <cstdint>
#include <cwctype>

namespace vunda {

namespace {

std::wstring Hex(std::uint64_t value) {
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  // Leading zeros stay, so two numbers written with no separator still split one way only.
  std::wstring text(16, L'0');
  for (std::size_t i = text.size(); i-- > 0; value >>= 4)
    text[i] = kDigits[value & 0xf];
  return text;
}

// FNV-1a over the path's characters, upper-cased as Windows compares
// names.
std::uint64_t PathHash(const std::wstring& full_path) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (wchar_t c : full_path) {
    hash ^= static_cast<std::uint64_t>(std::towupper(c)) & 0xffff;
    hash *= 0x100000001b3;
  }
  return hash;
}

}  // namespace

std::wstring RunMarkName(const FileFacts& file, const std::wstring& full_path,
                         bool global) {
  // No hex digit is a "p", so a hashed path cannot match an identity.
  const std::wstring which =
      file.identity_known
          ? Hex(file.device) + L"." + Hex(file.inode_high) + Hex(file.inode)
          : L"path." + Hex(PathHash(full_path));
  return std::wstring(global ? L"Global\\" : L"Local\\") + L"vunda.run." +
         which;
}

}  // namespace vunda
