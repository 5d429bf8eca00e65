#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_code.h"
#include "platform/file_system.h"
#include "platform/posix_file.h"

namespace vunda {

namespace {

// Closes `*fd` once; returns 0 or the I/O stop code of the failure.
int CloseOnce(int* fd) {
  if (*fd < 0)
    return 0;
  const int result = close(*fd);
  *fd = -1;
  return result == 0 ? 0 : IoStopCode(errno);
}

// Moves bytes with `transfer` (a read or a write), again when a signal
// interrupted it before anything moved.
template <typename Transfer>
IoResult MoveBytes(Transfer transfer) {
  for (;;) {
    const ssize_t n = transfer();
    if (n >= 0)
      return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR)
      return {0, IoStopCode(errno)};
  }
}

}  // namespace

PosixInputFile::~PosixInputFile() { CloseOnce(&fd_); }

IoResult PosixInputFile::Read(char* buffer, std::size_t capacity) {
  return MoveBytes([&] { return read(fd_, buffer, capacity); });
}

int PosixInputFile::Close() { return CloseOnce(&fd_); }

PosixOutputFile::~PosixOutputFile() { CloseOnce(&fd_); }

IoResult PosixOutputFile::Write(const char* data, std::size_t size) {
  return MoveBytes([&] { return write(fd_, data, size); });
}

int PosixOutputFile::Close() {
  if (sync_on_close_ && fd_ >= 0 && fsync(fd_) != 0) {
    const int code = IoStopCode(errno);
    CloseOnce(&fd_);
    return code;
  }
  return CloseOnce(&fd_);
}

FileFacts FactsFromStat(const struct stat& st) {
  FileFacts facts;
  facts.regular = S_ISREG(st.st_mode);
  facts.device = st.st_dev;
  facts.inode = st.st_ino;
  facts.mode = st.st_mode & 07777;
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  return facts;
}

std::unique_ptr<InputFile> RealFileSystem::OpenInput(const std::string& path,
                                                     FileFacts* facts) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return nullptr;
  auto file = std::make_unique<PosixInputFile>(fd);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    return nullptr;
  *facts = FactsFromStat(st);
  return file;
}

std::unique_ptr<OutputFile> RealFileSystem::CreateOutput(
    const std::string& path) {
  const int fd = open(
      path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0)
    return nullptr;
  return std::make_unique<PosixOutputFile>(fd, false);
}

std::optional<FileFacts> RealFileSystem::LookUpFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return FactsFromStat(st);
}

std::optional<FileFacts> RealFileSystem::LookUpEntry(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return std::nullopt;
  return FactsFromStat(st);
}

}  // namespace vunda
