// The file system on POSIX: descriptor-backed line files, file facts, and
// the locked private temp file of in-place runs.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/io_stop_code.h"

namespace vunda {

namespace {

// Closes `*fd` once; returns 0 or the I/O stop code of the failure.
int CloseOnce(int* fd) {
  if (*fd < 0)
    return 0;
  const int result = close(*fd);
  *fd = -1;
  return result == 0 ? 0 : PosixIoStopCode(errno);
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
      return {0, PosixIoStopCode(errno)};
  }
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { CloseOnce(&fd_); }

  IoResult Read(char* buffer, std::size_t capacity) override {
    return MoveBytes([&] { return read(fd_, buffer, capacity); });
  }
  int Close() override { return CloseOnce(&fd_); }

 private:
  int fd_;
};

class PosixOutputFile : public OutputFile {
 public:
  // With `sync_on_close`, Close first flushes the file to stable storage.
  PosixOutputFile(int fd, bool sync_on_close)
      : fd_(fd), sync_on_close_(sync_on_close) {}
  ~PosixOutputFile() override { CloseOnce(&fd_); }

  IoResult Write(const char* data, std::size_t size) override {
    return MoveBytes([&] { return write(fd_, data, size); });
  }

  int Close() override {
    if (sync_on_close_ && fd_ >= 0 && fsync(fd_) != 0) {
      const int code = PosixIoStopCode(errno);
      CloseOnce(&fd_);
      return code;
    }
    return CloseOnce(&fd_);
  }

 private:
  int fd_;
  bool sync_on_close_;
};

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

class PosixOpenedOutput : public OpenedOutput {
 public:
  PosixOpenedOutput(int fd, const struct stat& st)
      : fd_(fd), facts_(FactsFromStat(st)) {}
  ~PosixOpenedOutput() override { CloseOnce(&fd_); }

  const FileFacts& Facts() const override { return facts_; }

  // Pipes, terminals and devices have nothing to empty.
  std::unique_ptr<OutputFile> Empty() override {
    if (facts_.regular && ftruncate(fd_, 0) != 0)
      return nullptr;
    auto file = std::make_unique<PosixOutputFile>(fd_, false);
    fd_ = -1;
    return file;
  }

 private:
  int fd_;
  FileFacts facts_;
};

// The directory part of `path` ("." when it has none) and its final name.
struct PathParts {
  std::string directory;
  std::string name;
};

PathParts SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool IsPlainFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Only this user's regular file with no other name may be taken over as
// the temp file; anything else under its name belongs to someone else.
bool CanTakeOver(const struct stat& st) {
  return IsPlainFile(st) && st.st_uid == geteuid();
}

// True while `name` still leads to the file open as `fd`, as its only name.
bool NameLeadsTo(const std::string& name, int fd) {
  struct stat by_fd, by_name;
  return fstat(fd, &by_fd) == 0 && lstat(name.c_str(), &by_name) == 0 &&
         FactsFromStat(by_fd).SameFileAs(FactsFromStat(by_name)) &&
         IsPlainFile(by_fd);
}

// Waits for an exclusive lock on `fd`. True when it is held, and also when
// the file system cannot lock at all (NFS without a lock daemon, say): the
// run then goes on without the lock rather than not at all.
bool LockUnlessUnsupported(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX) == 0)
      return true;
    switch (errno) {
      case EINTR:
        continue;
      case ENOLCK:
      case EOPNOTSUPP:
      case ENOSYS:
      case EINVAL:
        return true;
      default:
        return false;
    }
  }
}

// Held while a run sets up the temp file's name, so that two runs never
// both remove what stands there and one of them the other's fresh file.
// A directory that cannot be opened or locked is set up without it.
class WorkingDirectoryLock {
 public:
  WorkingDirectoryLock() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      LockUnlessUnsupported(fd_);
  }
  ~WorkingDirectoryLock() { Release(); }
  WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
  WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;

  void Release() { CloseOnce(&fd_); }

 private:
  int fd_;
};

// Opens the temp file `name` for this run, never through a link: a file
// it may take over is opened as it is; anything else is removed and a
// fresh file made. Sets `*created` when the file is new. -1 on failure.
int OpenTempName(const std::string& name, bool* created) {
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    struct stat st;
    *created = lstat(name.c_str(), &st) != 0 && errno == ENOENT;
    const int fd =
        open(name.c_str(),
             O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
             0600);
    if (fd >= 0) {
      if (fstat(fd, &st) == 0 && CanTakeOver(st) && fcntl(fd, F_SETFL, 0) == 0)
        return fd;
      close(fd);
    } else if (errno != ELOOP && errno != EACCES && errno != EPERM) {
      return -1;
    }
    if (unlink(name.c_str()) != 0)
      return -1;  // not ours to remove, so not ours to write
  }
  return -1;
}

// Gives up a temp file that could not be set up; a file this run made is
// removed again, so that nothing empty is left behind.
void Abandon(int fd, const std::string& name, bool created) {
  if (created && NameLeadsTo(name, fd))
    unlink(name.c_str());
  close(fd);
}

// Hands the file to the original owner and group where this process may;
// what it may not give away stays its own, as with any file it creates.
void CarryOverOwnership(int fd, const FileFacts& original) {
  if (fchown(fd, original.owner, original.group) == 0)
    return;
  [[maybe_unused]] const int group_only =
      fchown(fd, static_cast<uid_t>(-1), original.group);
}

// Flushes the directory entry of `path` to stable storage, so that a
// rename into it survives a power cut. A directory this process cannot
// open, or a file system that cannot sync directories, has nothing more
// to give; a failing flush is a failure.
bool SyncDirectoryOf(const std::string& path) {
  const int fd = open(SplitPath(path).directory.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return true;
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return synced;
}

class PosixTempFile : public TempFile {
 public:
  // `fd` holds the lock; the text is written through `writer_fd`, a
  // duplicate of it.
  PosixTempFile(int fd, int writer_fd, std::string name)
      : fd_(fd), output_(writer_fd, true), name_(std::move(name)) {}
  ~PosixTempFile() override { close(fd_); }

  OutputFile* Output() override { return &output_; }

  bool MoveInto(const std::string& target, const FileFacts& original) override {
    // Owner first: changing it may clear set-id bits that the mode restores.
    CarryOverOwnership(fd_, original);
    if (fchmod(fd_, original.mode) == 0 && NameLeadsTo(name_, fd_) &&
        rename(name_.c_str(), target.c_str()) == 0)
      return SyncDirectoryOf(target);
    if (fchmod(fd_, 0600) != 0 && NameLeadsTo(name_, fd_))
      unlink(name_.c_str());  // never left readable by others
    return false;
  }

 private:
  int fd_;
  PosixOutputFile output_;
  std::string name_;
};

// Gives up after this many rounds of the name changing under our hands.
constexpr int kMaxAttempts = 100;

}  // namespace

std::unique_ptr<InputFile> RealFileSystem::OpenInput(const std::string& path,
                                                     bool regular_only,
                                                     FileFacts* facts) {
  // Without O_NONBLOCK, opening a named pipe waits for its writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY |
                                        (regular_only ? O_NONBLOCK : 0));
  if (fd < 0)
    return nullptr;
  auto file = std::make_unique<PosixInputFile>(fd);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    return nullptr;
  if (regular_only && (!S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0))
    return nullptr;
  *facts = FactsFromStat(st);
  return file;
}

std::unique_ptr<OpenedOutput> RealFileSystem::OpenOutput(
    const std::string& path) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0)
    return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixOpenedOutput>(fd, st);
}

std::unique_ptr<TempFile> RealFileSystem::CreateTemp(const std::string& name) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    WorkingDirectoryLock set_up;
    bool created = false;
    const int fd = OpenTempName(name, &created);
    if (fd < 0)
      return nullptr;
    set_up.Release();
    // Another run may hold the file; wait for it, then make sure the name
    // was not moved into place or replaced meanwhile.
    if (!LockUnlessUnsupported(fd)) {
      Abandon(fd, name, created);
      return nullptr;
    }
    if (!NameLeadsTo(name, fd)) {
      close(fd);
      continue;
    }
    // Emptied last, so that a failure leaves an older file as it was.
    const int writer_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (writer_fd < 0 || fchmod(fd, 0600) != 0 || ftruncate(fd, 0) != 0) {
      if (writer_fd >= 0)
        close(writer_fd);
      Abandon(fd, name, created);
      return nullptr;
    }
    return std::make_unique<PosixTempFile>(fd, writer_fd, name);
  }
  return nullptr;
}

std::optional<FileFacts> RealFileSystem::LookUp(const std::string& path,
                                                Links links) {
  struct stat st;
  const int result = links == Links::Follow ? stat(path.c_str(), &st)
                                            : lstat(path.c_str(), &st);
  if (result != 0)
    return std::nullopt;
  return FactsFromStat(st);
}

bool RealFileSystem::NamesWorkingDirectoryEntry(const std::string& path,
                                                std::string_view name) {
  const PathParts parts = SplitPath(path);
  if (parts.name != name)
    return false;
  const std::optional<FileFacts> directory =
      LookUp(parts.directory, Links::Follow);
  const std::optional<FileFacts> working = LookUp(".", Links::Follow);
  return directory && working && directory->SameFileAs(*working);
}

}  // namespace vunda
