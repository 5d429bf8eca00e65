// The file system on POSIX: descriptor-backed line files, file facts, the
// locks that keep two runs from writing one file, and the private temp
// file of in-place runs.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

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

// A descriptor closed when it goes, unless handed on with Release.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { CloseOnce(&fd_); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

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
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.modified_ns =
      std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  facts.mode = st.st_mode & 07777;
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  return facts;
}

// Facts of the file open as `fd`; none when it cannot be told.
std::optional<FileFacts> FactsOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0)
    return std::nullopt;
  return FactsFromStat(st);
}

// Facts of the file that `path` leads to, through links or not; none when
// it leads nowhere.
std::optional<FileFacts> FactsAt(const std::string& path, Links links) {
  struct stat st;
  const int result = links == Links::Follow ? stat(path.c_str(), &st)
                                            : lstat(path.c_str(), &st);
  if (result != 0)
    return std::nullopt;
  return FactsFromStat(st);
}

// True while `path` leads to the file open as `fd`.
bool LeadsTo(const std::string& path, Links links, int fd) {
  const std::optional<FileFacts> open_file = FactsOf(fd);
  const std::optional<FileFacts> by_path = FactsAt(path, links);
  return open_file && by_path && open_file->SameFileAs(*by_path);
}

// True while the entry `name` itself, not followed if a link, is the file
// open as `fd`.
bool NameLeadsTo(const std::string& name, int fd) {
  return LeadsTo(name, Links::DoNotFollow, fd);
}

// Removes the entry `name` if it is still the file open as `fd`.
void RemoveIfStill(const std::string& name, int fd) {
  if (NameLeadsTo(name, fd))
    unlink(name.c_str());
}

// The error number of the call that just failed, or 0 when it did not.
int ErrorOf(bool failed) { return failed ? errno : 0; }

// How long a run waits for another's lock before it says so, and how often
// it tries for the lock until then.
constexpr auto kQuietWait = std::chrono::seconds(1);
constexpr auto kQuietRetry = std::chrono::milliseconds(10);

// Waits for an exclusive lock on `fd`, the file `name`, telling `wait`
// once it has waited about a second. 0 when the lock is held, and also when
// the file system cannot lock at all (NFS without a lock daemon, say): the
// run then goes on without the lock rather than not at all. Otherwise the
// error.
int LockUnlessUnsupported(int fd, const std::string& name,
                          LockWaitReport* wait) {
  const auto quiet_until = std::chrono::steady_clock::now() + kQuietWait;
  int operation = LOCK_EX | LOCK_NB;
  for (;;) {
    if (flock(fd, operation) == 0)
      return 0;
    switch (errno) {
      case EWOULDBLOCK:
        if (std::chrono::steady_clock::now() < quiet_until) {
          std::this_thread::sleep_for(kQuietRetry);
        } else {
          wait->StillWaiting(name);
          operation = LOCK_EX;
        }
        continue;
      case EINTR:
        continue;
      case ENOLCK:
      case EOPNOTSUPP:
      case ENOSYS:
      case EINVAL:
        return 0;
      default:
        return errno;
    }
  }
}

constexpr const char* kAccessAclAttribute = "system.posix_acl_access";

// The file has no ACL, or its file system keeps none (FUSE file systems
// without extended attributes answer ENOSYS).
bool NoAclHere(int error) {
  return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP ||
         error == ENOSYS;
}

// The POSIX access ACL of the file open as `fd`, as its extended attribute
// holds it: empty when it has none, absent when it cannot be read.
std::optional<std::string> AccessAclOf(int fd) {
  for (;;) {
    const ssize_t size = fgetxattr(fd, kAccessAclAttribute, nullptr, 0);
    if (size < 0)
      return NoAclHere(errno) ? std::optional<std::string>(std::string())
                              : std::nullopt;
    std::string acl(static_cast<std::size_t>(size), '\0');
    const ssize_t read =
        fgetxattr(fd, kAccessAclAttribute, acl.data(), acl.size());
    if (read >= 0) {
      acl.resize(static_cast<std::size_t>(read));
      return acl;
    }
    if (errno != ERANGE)  // it grew meanwhile: ask again
      return std::nullopt;
  }
}

// Gives the file open as `fd` exactly the access ACL `acl`; with none, the
// file keeps none, so that its mode alone decides. 0 or the error.
int SetAccessAcl(int fd, const std::string& acl) {
  if (!acl.empty())
    return ErrorOf(
        fsetxattr(fd, kAccessAclAttribute, acl.data(), acl.size(), 0) != 0);
  return ErrorOf(fremovexattr(fd, kAccessAclAttribute) != 0 &&
                 !NoAclHere(errno));
}

// Sets the permission bits of `fd` to `mode`. A file system that keeps no
// modes of its own (FAT through FUSE, say) may refuse; that is accepted
// when the file's actual mode grants nothing that `limit` does not. 0 or
// the error.
int SetModeWithin(int fd, mode_t mode, mode_t limit) {
  if (fchmod(fd, mode) == 0)
    return 0;
  const int error = errno;
  const std::optional<FileFacts> actual = FactsOf(fd);
  return actual && (actual->mode & ~limit) == 0 ? 0 : error;
}

// Makes the file open as `fd` this user's alone: no access ACL entries and
// mode 0600, or where modes cannot be set, no more open than `limit`. 0 or
// the error.
int MakePrivate(int fd, mode_t limit) {
  const int error = SetAccessAcl(fd, "");
  return error ? error : SetModeWithin(fd, 0600, limit);
}

// Hands the file to the original owner and group where this process may;
// what it may not give away stays its own, as with any file it creates.
void CarryOverOwnership(int fd, const FileFacts& original) {
  if (fchown(fd, original.owner, original.group) == 0)
    return;
  [[maybe_unused]] const int group_only =
      fchown(fd, static_cast<uid_t>(-1), original.group);
}

// Owner first: changing it may clear set-id bits that the mode restores.
// The access list last, since a mode change would rewrite its mask. An
// access list that could not be read is not carried, and nothing moves.
// 0 or the error.
int CarryOverAttributes(int fd, const FileFacts& original) {
  CarryOverOwnership(fd, original);
  if (!original.access_list)
    return ENODATA;
  const int error = SetModeWithin(fd, original.mode, original.mode);
  return error ? error : SetAccessAcl(fd, *original.access_list);
}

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

// Flushes a rename into the directory of `target` to stable storage, so
// that it survives a power cut; 0 or the error. A directory that cannot be
// opened for reading (mode 0300), or a file system that cannot sync
// directories, is flushed with the whole file system of `fd` instead.
int SyncRenameInto(const std::string& target, int fd) {
  UniqueFd directory(open(SplitPath(target).directory.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) {
    if (fsync(directory.get()) == 0)
      return 0;
    if (errno != EINVAL)
      return errno;
  }
  return syncfs(fd) == 0 ? 0 : errno;
}

class PosixTempFile : public TempFile {
 public:
  // `fd` holds the lock; the text is written through `writer_fd`, a
  // duplicate of it.
  PosixTempFile(int fd, int writer_fd, std::string name)
      : fd_(fd), output_(writer_fd, true), name_(std::move(name)) {}

  ~PosixTempFile() override {
    if (!moved_) {
      const std::optional<FileFacts> facts = FactsOf(fd_);
      if (facts && facts->size == 0)
        RemoveIfStill(name_, fd_);
    }
    close(fd_);
  }

  OutputFile* Output() override { return &output_; }

  // The checks come as late as they can, right before the rename; only
  // runs that hold this file's lock ever change its name.
  MoveOutcome MoveInto(const std::string& target,
                       const FileFacts& original) override {
    if (const int error = CarryOverAttributes(fd_, original))
      return StayPrivate(error);
    const std::optional<FileFacts> now = FactsAt(target, Links::Follow);
    if (!now || !now->UnchangedSince(original)) {
      RemoveIfStill(name_, fd_);
      return {MoveOutcome::Kind::TargetChanged};
    }
    if (!NameLeadsTo(name_, fd_))
      return StayPrivate(ENOENT);
    if (rename(name_.c_str(), target.c_str()) != 0)
      return StayPrivate(errno);
    moved_ = true;
    if (const int error = SyncRenameInto(target, fd_))
      return {MoveOutcome::Kind::NotDurable, error};
    return {MoveOutcome::Kind::Durable};
  }

 private:
  // A file that is not moved, for `error`, is never left readable by
  // others: made private again, or removed.
  MoveOutcome StayPrivate(int error) {
    if (MakePrivate(fd_, 0600) != 0)
      RemoveIfStill(name_, fd_);
    return {MoveOutcome::Kind::Failed, error, error == EXDEV};
  }

  int fd_;
  PosixOutputFile output_;
  std::string name_;
  bool moved_ = false;
};

// Opens the regular file `name`, never through a link, to lock it: for
// writing where it may be, since NFS grants an exclusive lock only on a
// descriptor open for writing. -1 when it cannot be opened.
int OpenToLock(const std::string& name) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int fd = open(name.c_str(), O_RDWR | kFlags);
  return fd >= 0 ? fd : open(name.c_str(), O_RDONLY | kFlags);
}

// Whatever stands under the temp file's name when a run sets it up is
// never written again: it may have been open to others, or be a link. A
// regular file of this user's own may be another run's temp file in use,
// so its lock is waited for; once this run holds it, no run is using the
// file, and it is removed. Anything else (a link, another user's or an
// unopenable file) is no temp file of this user's runs, and is removed at
// once. 0, or the error when it cannot be removed (a sticky or read-only
// directory) or its lock fails.
int RemoveLeftover(const std::string& name, LockWaitReport* wait) {
  const std::optional<FileFacts> found = FactsAt(name, Links::DoNotFollow);
  if (!found)
    return ErrorOf(errno != ENOENT);
  // Held until the file is removed, so that no run takes it for its own
  // fresh file meanwhile.
  UniqueFd held(found->regular && found->owner == geteuid() ? OpenToLock(name)
                                                            : -1);
  if (held.get() >= 0) {
    if (const int error = LockUnlessUnsupported(held.get(), name, wait))
      return error;
    if (!NameLeadsTo(name, held.get()))
      return 0;  // moved into place or removed meanwhile
  } else {
    // Nothing to hold: at least make sure it is still what was found.
    const std::optional<FileFacts> now = FactsAt(name, Links::DoNotFollow);
    if (!now || !now->SameFileAs(*found))
      return 0;
  }
  return ErrorOf(unlink(name.c_str()) != 0 && errno != ENOENT);
}

// True when the temp file this run just created and locked is still its
// own: under its name, with no other name, and empty. Until the lock was
// held another run could take it for a leftover and remove it, or write
// it as a named output; neither can happen once it is held.
bool StillFresh(const std::string& name, int fd) {
  struct stat st;
  return NameLeadsTo(name, fd) && fstat(fd, &st) == 0 && st.st_nlink == 1 &&
         st.st_size == 0;
}

// Gives up after this many rounds of the name changing under our hands.
constexpr int kMaxAttempts = 100;

}  // namespace

std::string SystemErrorText(int error) { return std::strerror(error); }

Opened<InputFile> RealFileSystem::OpenInput(const std::string& path,
                                            bool regular_only,
                                            FileFacts* facts) {
  // Without O_NONBLOCK, opening a named pipe waits for its writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY |
                                        (regular_only ? O_NONBLOCK : 0));
  if (fd < 0)
    return {nullptr, errno};
  auto file = std::make_unique<PosixInputFile>(fd);
  struct stat st;
  if (fstat(fd, &st) != 0)
    return {nullptr, errno};
  if (S_ISDIR(st.st_mode))
    return {nullptr, EISDIR};
  if (regular_only && !S_ISREG(st.st_mode))
    return {nullptr, kNotRegularFile};
  if (regular_only && fcntl(fd, F_SETFL, 0) != 0)
    return {nullptr, errno};
  *facts = FactsFromStat(st);
  if (facts->regular)
    facts->access_list = AccessAclOf(fd);
  return {std::move(file)};
}

class PosixOpenedOutput : public OpenedOutput {
 public:
  PosixOpenedOutput(int fd, const FileFacts& facts) : fd_(fd), facts_(facts) {}
  ~PosixOpenedOutput() override { CloseOnce(&fd_); }

  const FileFacts& Facts() const override { return facts_; }

  // Pipes, terminals and devices have nothing to empty, nor has a new or
  // empty file: truncating that would only cost a flush at close, since
  // ext4 then writes back everything written as it would for a replaced
  // file. The lock is held, so no other run writes the file meanwhile.
  Opened<OutputFile> Empty() override {
    const std::optional<FileFacts> now = FactsOf(fd_);
    if (!now)
      return {nullptr, errno};
    if (now->regular && now->size > 0 && ftruncate(fd_, 0) != 0)
      return {nullptr, errno};
    auto file = std::make_unique<PosixOutputFile>(fd_, false);
    fd_ = -1;
    return {std::move(file)};
  }

 private:
  int fd_;
  FileFacts facts_;
};

Opened<OpenedOutput> RealFileSystem::OpenOutput(const std::string& path,
                                                LockWaitReport* wait) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    UniqueFd fd(
        open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0)
      return {nullptr, errno};
    std::optional<FileFacts> facts = FactsOf(fd.get());
    if (!facts)
      return {nullptr, errno};
    if (facts->regular) {
      // Another run may be writing the file, or moving it into place.
      if (const int error = LockUnlessUnsupported(fd.get(), path, wait))
        return {nullptr, error};
      if (!LeadsTo(path, Links::Follow, fd.get()))
        continue;
    }
    return {std::make_unique<PosixOpenedOutput>(fd.Release(), *facts)};
  }
  return {nullptr, ELOOP};
}

// The old module wrote over whatever vunda.tmp it found (the README's
// "Safer than the old module", 4 and 5).
// Runs of this user's in one directory keep apart by these rules alone:
// the temp file is always created new (O_EXCL), locked at once, and used
// only once it is found still fresh under the lock; what stands under the
// name is removed only by a run that holds its lock (or, for what no run
// of this user's can hold, by anyone). So no lock on the directory is
// needed, which any user who can read it could hold to stall every run.
Opened<TempFile> RealFileSystem::CreateTemp(const std::string& name,
                                            const FileFacts& input,
                                            LockWaitReport* wait) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    UniqueFd fd(open(
        name.c_str(),
        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd.get() < 0) {
      const int error = errno == EEXIST ? RemoveLeftover(name, wait) : errno;
      if (error)
        return {nullptr, error};
      continue;
    }
    if (const int error = LockUnlessUnsupported(fd.get(), name, wait)) {
      RemoveIfStill(name, fd.get());
      return {nullptr, error};
    }
    if (!StillFresh(name, fd.get()))
      continue;
    const int writer_fd = fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
    const int error = writer_fd < 0 ? errno : MakePrivate(fd.get(), input.mode);
    if (error) {
      if (writer_fd >= 0)
        close(writer_fd);
      RemoveIfStill(name, fd.get());
      return {nullptr, error};
    }
    return {std::make_unique<PosixTempFile>(fd.Release(), writer_fd, name)};
  }
  return {nullptr, ELOOP};
}

std::optional<FileFacts> RealFileSystem::LookUp(const std::string& path,
                                                Links links) {
  return FactsAt(path, links);
}

namespace {

// True when `path`'s directory is the working directory and its final
// name is `name`.
bool IsWorkingDirectoryEntry(const std::string& path, std::string_view name) {
  const PathParts parts = SplitPath(path);
  if (parts.name != name)
    return false;
  const std::optional<FileFacts> directory =
      FactsAt(parts.directory, Links::Follow);
  const std::optional<FileFacts> working = FactsAt(".", Links::Follow);
  return directory && working && directory->SameFileAs(*working);
}

// Where the symbolic link `*path` points, as a path from the working
// directory, in its place; false when it is no link.
bool FollowLink(std::string* path) {
  char buffer[4096];
  const ssize_t n = readlink(path->c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof buffer)
    return false;
  const std::string target(buffer, static_cast<std::size_t>(n));
  *path = target[0] == '/' ? target : SplitPath(*path).directory + "/" + target;
  return true;
}

// As many links as the kernel itself follows in one look-up.
constexpr int kMaxLinkHops = 40;

}  // namespace

bool RealFileSystem::ReachesWorkingDirectoryEntry(const std::string& path,
                                                  std::string_view name) {
  std::string step = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    if (IsWorkingDirectoryEntry(step, name))
      return true;
    if (!FollowLink(&step))
      return false;
  }
  return false;
}

}  // namespace vunda
