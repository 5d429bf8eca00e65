#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/posix_file.h"

namespace vunda {

namespace {

// Only a regular file with no other name may be written as the temp file;
// anything else under its name belongs to someone else.
bool IsOwnPlainFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// True while `name` still leads to the file open as `fd`, as a plain file.
bool NameLeadsTo(const std::string& name, int fd) {
  struct stat by_fd, by_name;
  return fstat(fd, &by_fd) == 0 && lstat(name.c_str(), &by_name) == 0 &&
         FactsFromStat(by_fd).SameFileAs(FactsFromStat(by_name)) &&
         IsOwnPlainFile(by_fd);
}

void RemoveForeignEntry(const std::string& name) {
  struct stat st;
  if (lstat(name.c_str(), &st) == 0 && !IsOwnPlainFile(st))
    unlink(name.c_str());
}

int LockExclusive(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Hands the file to the original owner and group where this process may;
// what it may not give away stays its own, as with any file it creates.
void CarryOverOwnership(int fd, const FileFacts& original) {
  if (fchown(fd, original.owner, original.group) == 0)
    return;
  [[maybe_unused]] const int group_only =
      fchown(fd, static_cast<uid_t>(-1), original.group);
}

// Gives up after this many rounds of the name changing under our hands.
constexpr int kMaxAttempts = 100;

class PosixTempFile : public TempFile {
 public:
  // `fd` holds the lock; the writer writes through a duplicate of it.
  PosixTempFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixTempFile() override { close(fd_); }

  std::unique_ptr<OutputFile> OpenOutput() override {
    const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
      return nullptr;
    return std::make_unique<PosixOutputFile>(fd, true);
  }

  bool MoveInto(const std::string& target, const FileFacts& original) override {
    // Owner first: changing it may clear set-id bits that the mode restores.
    CarryOverOwnership(fd_, original);
    if (fchmod(fd_, original.mode) != 0)
      return false;
    if (NameLeadsTo(name_, fd_) && rename(name_.c_str(), target.c_str()) == 0)
      return true;
    fchmod(fd_, 0600);
    return false;
  }

 private:
  int fd_;
  std::string name_;
};

}  // namespace

std::unique_ptr<TempFile> RealFileSystem::CreateTemp(const std::string& name) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    RemoveForeignEntry(name);
    const int fd =
        open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
             0600);
    if (fd < 0) {
      if (errno == ELOOP)
        continue;  // a link appeared since it was removed
      return nullptr;
    }
    // Another run may hold the file; wait for it, then make sure the name
    // was not moved into place or replaced meanwhile.
    if (LockExclusive(fd) != 0 || !NameLeadsTo(name, fd)) {
      close(fd);
      continue;
    }
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, 0) != 0) {
      close(fd);
      return nullptr;
    }
    return std::make_unique<PosixTempFile>(fd, name);
  }
  return nullptr;
}

}  // namespace vunda
