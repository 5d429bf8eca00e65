/*
 * Classifies and rewrites Windows attribute words by masks alone, without state or system calls,
 * so the functions can run in any order and on any platform.
 */
#include "platform/file_attributes.h"

namespace vunda {

namespace {

constexpr std::uint32_t kReadOnly = 0x1;        // FILE_ATTRIBUTE_READONLY
constexpr std::uint32_t kHidden = 0x2;          // FILE_ATTRIBUTE_HIDDEN
constexpr std::uint32_t kSystem = 0x4;          // FILE_ATTRIBUTE_SYSTEM
constexpr std::uint32_t kArchive = 0x20;        // FILE_ATTRIBUTE_ARCHIVE
constexpr std::uint32_t kNormal = 0x80;         // FILE_ATTRIBUTE_NORMAL
constexpr std::uint32_t kDirectory = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
constexpr std::uint32_t kReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
constexpr std::uint32_t kEncrypted = 0x4000;    // FILE_ATTRIBUTE_ENCRYPTED
constexpr std::uint32_t kMountPoint = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT
constexpr std::uint32_t kSymbolicLink = 0xA000000C;  // IO_REPARSE_TAG_SYMLINK

}  // namespace

bool IsRegularWindowsFile(std::uint32_t attributes, std::uint32_t reparse_tag) {
  // Tested before the tag: a directory with a cloud tag (0x410, 0x9000001A) would otherwise pass
  // the last check as regular.
  if (attributes & kDirectory)
    return false;
  // Without the reparse bit the tag is ignored, whatever its value.
  if (!(attributes & kReparsePoint))
    return true;
  return reparse_tag != kMountPoint && reparse_tag != kSymbolicLink;
}

std::uint32_t CarriedWindowsAttributes(std::uint32_t input_attributes) {
  const std::uint32_t carried =
      input_attributes & (kReadOnly | kHidden | kSystem | kArchive);
  // 0x420 leaves 0x20, while 0x2000 leaves nothing and becomes 0x80.
  return carried ? carried : kNormal;
}

std::uint32_t WithoutReadOnly(std::uint32_t attributes) {
  const std::uint32_t rest = attributes & ~kReadOnly;
  // Other bits stay, even uncarried ones: 0x4001 gives 0x4000, but 0x1 gives 0x80.
  return rest ? rest : kNormal;
}

std::uint32_t TempFileAttributes(std::uint32_t input_attributes) {
  return input_attributes & kEncrypted ? kEncrypted : kNormal;
}

}  // namespace vunda
