#ifndef VUNDA_TESTS_SUPPORT_POSIX_ACL_H_
#define VUNDA_TESTS_SUPPORT_POSIX_ACL_H_

// POSIX ACLs for tests, built and read as the extended attributes the
// kernel keeps them in, so that no ACL library or tool is needed.

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vunda_test {

inline constexpr const char* kAccessAcl = "system.posix_acl_access";
inline constexpr const char* kDefaultAcl = "system.posix_acl_default";

// One entry: its tag, its permission bits (4 read, 2 write, 1 search) and,
// for a named user or group, the id.
struct AclEntry {
  enum Tag : std::uint16_t {
    kOwner = 0x01,
    kUser = 0x02,
    kOwningGroup = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOther = 0x20,
  };
  Tag tag;
  std::uint16_t perm;
  std::uint32_t id = 0xffffffff;
};

// The attribute's bytes for `entries`, given in the kernel's order (by tag,
// then id).
inline std::string AclBytes(const std::vector<AclEntry>& entries) {
  std::string bytes;
  const auto put = [&](auto value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  put(std::uint32_t{2});  // the attribute format's version
  for (const AclEntry& entry : entries) {
    put(static_cast<std::uint16_t>(entry.tag));
    put(entry.perm);
    put(entry.id);
  }
  return bytes;
}

// The attribute `name` of `path` ("<none>" when it has none).
inline std::string AclOf(const std::string& path,
                         const char* name = kAccessAcl) {
  char buffer[1024];
  const ssize_t n = getxattr(path.c_str(), name, buffer, sizeof buffer);
  if (n < 0)
    return errno == ENODATA ? "<none>" : std::string("<error>");
  return std::string(buffer, static_cast<std::size_t>(n));
}

// The entries of an ACL attribute's `bytes`.
inline std::vector<AclEntry> AclEntries(const std::string& bytes) {
  std::vector<AclEntry> entries;
  for (std::size_t at = 4; at + 8 <= bytes.size(); at += 8) {
    AclEntry entry{};
    std::uint16_t tag;
    std::memcpy(&tag, &bytes[at], 2);
    std::memcpy(&entry.perm, &bytes[at + 2], 2);
    std::memcpy(&entry.id, &bytes[at + 4], 4);
    entry.tag = static_cast<AclEntry::Tag>(tag);
    entries.push_back(entry);
  }
  return entries;
}

inline bool SetAcl(const std::string& path, const std::string& bytes,
                   const char* name = kAccessAcl) {
  return setxattr(path.c_str(), name, bytes.data(), bytes.size(), 0) == 0;
}

}  // namespace vunda_test

#endif  // VUNDA_TESTS_SUPPORT_POSIX_ACL_H_
