// The file system on POSIX: descriptor-backed line files, file facts, the
// locks that keep two runs from writing one file, the hold on an in-place
// run's input, and the private temp file of in-place runs.

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/io_stop_code.h"
#include "platform/stop_posix.h"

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
  void Reset(int fd) {
    CloseOnce(&fd_);
    fd_ = fd;
  }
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

std::int64_t Nanoseconds(const struct timespec& time) {
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

FileFacts FactsFromStat(const struct stat& st) {
  FileFacts facts;
  facts.regular = S_ISREG(st.st_mode);
  facts.device = st.st_dev;
  facts.inode = st.st_ino;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.modified_ns = Nanoseconds(st.st_mtim);
  facts.changed_ns = Nanoseconds(st.st_ctim);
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

// The whole file, for a lock of `type`.
struct flock WholeFile(short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return whole;
}

// Who holds the lock that keeps `wanted` from `fd` now; none once it is
// free. Runs lock with open-file-description locks, which the kernel
// reports with no process (l_pid -1); a lock of a process (F_SETLK,
// lockf, as office programs and databases take them) is no run's.
std::optional<LockHolder> HolderOf(int fd, const struct flock& wanted) {
  struct flock holder = wanted;
  if (fcntl(fd, F_OFD_GETLK, &holder) != 0 || holder.l_type == F_UNLCK)
    return std::nullopt;
  if (holder.l_pid > 0)
    return LockHolder::Unmarked;
  return holder.l_type == F_WRLCK ? LockHolder::Writer : LockHolder::Reader;
}

// What the file open as `fd` shows of the work of whoever holds it.
std::optional<FileProgress> ProgressOf(int fd) {
  const std::optional<FileFacts> facts = FactsOf(fd);
  if (!facts)
    return std::nullopt;
  return FileProgress{facts->size, facts->changed_ns};
}

// One round of `wait` for `holder` of the file open as `fd`: 0 after a
// pause, to try again, else the error that ends the wait.
int WaitARound(LockWait* wait, int fd, LockHolder holder) {
  const int error = wait->Held(holder, ProgressOf(fd), LockWait::Clock::now());
  if (error == 0)
    std::this_thread::sleep_for(wait->Pause());
  return error;
}

// Locks the whole file open as `fd`, the file `name`, for this open file
// description: with a writer's lock where `fd` is open for writing, else a
// reader's, which keeps writers out all the same. Runs hold a writer's
// lock on every file they write, and only a descriptor open for writing
// can hold one; how long a holder is waited for, and what `report` is
// told, LockWait decides with `patience`. Locks of another kind (flock)
// never meet these. 0 when the lock is held, and also when the file
// system cannot lock at all (NFS without a lock daemon, say): the run then
// goes on without the lock rather than not at all. Otherwise the error.
int LockUnlessUnsupported(int fd, const std::string& name,
                          LockWaitReport* report, Patience patience) {
  const bool writer = (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
  const struct flock wanted = WholeFile(writer ? F_WRLCK : F_RDLCK);
  LockWait wait(name, report, patience);
  for (;;) {
    struct flock request = wanted;
    if (fcntl(fd, F_OFD_SETLK, &request) == 0)
      return 0;
    switch (errno) {
      case EAGAIN:
      case EACCES:
        break;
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
    const std::optional<LockHolder> holder = HolderOf(fd, wanted);
    if (!holder)
      continue;  // let go meanwhile
    if (const int error = WaitARound(&wait, fd, *holder))
      return error;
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
// holds it, into `*acl`: empty when it has none. 0 or the error.
int ReadAccessAcl(int fd, std::string* acl) {
  for (;;) {
    const ssize_t size = fgetxattr(fd, kAccessAclAttribute, nullptr, 0);
    if (size < 0) {
      acl->clear();
      return NoAclHere(errno) ? 0 : errno;
    }
    acl->assign(static_cast<std::size_t>(size), '\0');
    const ssize_t read =
        fgetxattr(fd, kAccessAclAttribute, acl->data(), acl->size());
    if (read >= 0) {
      acl->resize(static_cast<std::size_t>(read));
      return 0;
    }
    if (errno != ERANGE)  // it grew meanwhile: ask again
      return errno;
  }
}

// `acl`, an access ACL's attribute bytes, granting nothing to the file's
// owning group: a version word, then entries of a 16-bit tag, 16-bit
// permissions and a 32-bit id.
std::string WithoutOwningGroup(std::string acl) {
  constexpr std::size_t kHeaderBytes = 4;
  constexpr std::size_t kEntryBytes = 8;
  constexpr std::uint16_t kOwningGroupTag = 0x04;
  for (std::size_t at = kHeaderBytes; at + kEntryBytes <= acl.size();
       at += kEntryBytes) {
    std::uint16_t tag;
    std::memcpy(&tag, &acl[at], sizeof tag);
    if (tag == kOwningGroupTag)
      std::memset(&acl[at + sizeof tag], 0, sizeof(std::uint16_t));
  }
  return acl;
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

// Makes the file open as `fd` its owner's alone: mode 0600, or where modes
// cannot be set, no more open than `limit`, and no access ACL entries. The
// mode comes first: on a file with an ACL it empties the mask, which the
// entries' removal would otherwise leave as the group's bits. 0 or the
// error.
int MakePrivate(int fd, mode_t limit) {
  const int error = SetModeWithin(fd, 0600, limit);
  return error ? error : SetAccessAcl(fd, "");
}

// Which of the original's owner and group the file open as `fd` lacks,
// each with why it could not be given, or 0.
struct Ownership {
  int owner_error = 0;
  int group_error = 0;
};

// Gives the file the original's owner and group together, else the owner
// alone: a group that this process may not give (one its user is not in,
// one over its quota, one a user namespace does not map) must not cost the
// owner. What the file then has is read back rather than inferred from the
// calls, so a file system that refuses a change the file did not need
// (its owner already the original's) costs nothing. An owner or group
// that the namespace shows only as its overflow id is never taken for the
// id the file would get.
Ownership GiveOwnership(int fd, const FileFacts& original) {
  if (!original.owner_known)
    return {EINVAL, EINVAL};
  if (original.group_known && fchown(fd, original.owner, original.group) == 0)
    return {};
  const int together = original.group_known ? errno : EINVAL;
  const int alone =
      fchown(fd, original.owner, static_cast<gid_t>(-1)) == 0 ? 0 : errno;
  const std::optional<FileFacts> now = FactsOf(fd);
  if (!now)
    return {errno, errno};
  return {now->owner == original.owner ? 0 : (alone ? alone : together),
          original.group_known && now->group == original.group ? 0 : together};
}

// How giving a file the original's attributes ended: done, or an
// attribute that could not be set (`error`), or an owner that could not be
// given (`owner_error`), for which nothing further was set. A group that
// could not be given (`group_error`) still lets the rest be given.
struct CarriedOver {
  int error = 0;
  int owner_error = 0;
  int group_error = 0;
};

// The special bits (set-user-ID, set-group-ID, sticky), which a file whose
// group is not the original's never has, as with `cp -p`.
constexpr mode_t kSpecialBits = S_ISUID | S_ISGID | S_ISVTX;

// Gives the file open as `fd` the attributes of `original`, each step
// granting no more than the result: the owner's bits alone, then the owner
// and group, then the access list, which sets the permission bits to what
// it grants, and the whole mode last, so that no set-ID bit is ever on a
// file whose owner or group is not yet the original's. A group that could
// not be given is one the input never had, so it gets nothing, nor are
// the special bits kept.
CarriedOver CarryOverAttributes(int fd, const FileFacts& original) {
  if (const int error =
          SetModeWithin(fd, original.mode & S_IRWXU, original.mode))
    return {error};
  const Ownership ownership = GiveOwnership(fd, original);
  if (ownership.owner_error)
    return {0, ownership.owner_error};
  mode_t mode = original.mode;
  std::string acl = original.access_list;
  if (ownership.group_error) {
    mode &= ~kSpecialBits;
    if (acl.empty())
      mode &= ~S_IRWXG;
    else
      acl = WithoutOwningGroup(std::move(acl));
  }
  if (!acl.empty()) {
    if (const int error = SetAccessAcl(fd, acl))
      return {error};
  }
  return {SetModeWithin(fd, mode, mode), 0, ownership.group_error};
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

// True while `target` leads to the held file, as it was when held, and no
// writer has opened it since.
bool StillHeldUnchanged(const std::string& target, const HeldInput& held) {
  const std::optional<FileFacts> now = FactsAt(target, Links::Follow);
  return now && now->UnchangedSince(held.Facts()) && !held.WriterSeen();
}

// Keeps other in-place runs of one file from replacing it while this run
// checks it and renames over it: runs that convert one file from
// different working directories share no temp file, and a lease takes no
// lock on the input. So every run holds an exclusive flock on the file
// that `target` names, from right before its last checks until the
// rename is flushed. A flock needs only a descriptor open for reading,
// which costs no lease; since any reader may hold one, it is waited for
// ten seconds at most, told to `report`. 0 with the lock held through
// `*held` (or where the file system has no flock), else the error.
int ExcludeOtherMoves(const std::string& target, LockWaitReport* report,
                      UniqueFd* held) {
  held->Reset(
      open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (held->get() < 0)
    return 0;  // the checks tell what became of the target
  LockWait wait(target, report, Patience::WhileHeld);
  for (;;) {
    if (flock(held->get(), LOCK_EX | LOCK_NB) == 0)
      return 0;
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      return 0;  // no flock here (NFS gives EBADF for a reader's descriptor)
    if (const int error = WaitARound(&wait, held->get(), LockHolder::Reader))
      return error;
  }
}

class PosixTempFile : public TempFile {
 public:
  // `fd` holds the lock; the text is written through `writer_fd`, a
  // duplicate of it. A wait at the move is told to `wait`.
  PosixTempFile(int fd, int writer_fd, std::string name, LockWaitReport* wait)
      : fd_(fd),
        output_(writer_fd, true),
        name_(std::move(name)),
        wait_(wait) {}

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
                       const HeldInput& original) override {
    const CarriedOver carried = CarryOverAttributes(fd_, original.Facts());
    if (carried.owner_error) {
      RemoveIfStill(name_, fd_);
      return {MoveOutcome::Kind::OwnerNotGiven, carried.owner_error};
    }
    if (carried.error)
      return StayPrivate(carried.error);
    UniqueFd exclusion(-1);
    if (const int error = ExcludeOtherMoves(target, wait_, &exclusion))
      return StayPrivate(error);
    if (!NameLeadsTo(name_, fd_))
      return StayPrivate(ENOENT);
    if (!StillHeldUnchanged(target, original)) {
      RemoveIfStill(name_, fd_);
      return {MoveOutcome::Kind::TargetChanged};
    }
    // An interrupt waits for the rename and its flush, as on Windows.
    HoldInterrupt();
    if (rename(name_.c_str(), target.c_str()) != 0) {
      ReleaseInterrupt();
      return StayPrivate(errno, true);
    }
    moved_ = true;
    MoveOutcome moved{MoveOutcome::Kind::Durable};
    moved.group_error = carried.group_error;
    if (const int error = SyncRenameInto(target, fd_)) {
      moved.kind = MoveOutcome::Kind::NotDurable;
      moved.error = error;
    }
    ReleaseInterrupt();
    return moved;
  }

 private:
  // A file that is not moved, for `error` (of the rename itself when
  // `renaming`), is never left readable by others: made private again, or
  // removed.
  MoveOutcome StayPrivate(int error, bool renaming = false) {
    MoveOutcome failed{MoveOutcome::Kind::Failed, error, error == EXDEV};
    failed.rename_refused = renaming;
    const bool made_private = MakePrivate(fd_, 0600) == 0;
    if (!made_private)
      RemoveIfStill(name_, fd_);
    failed.text_kept = made_private && NameLeadsTo(name_, fd_);
    return failed;
  }

  int fd_;
  PosixOutputFile output_;
  std::string name_;
  LockWaitReport* wait_;
  bool moved_ = false;
};

// Opens the regular file `name`, never through a link, to lock it: for
// writing where this process may, so that its lock is a writer's, else for
// reading. -1 when it cannot be opened.
int OpenToLock(const std::string& name) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int fd = open(name.c_str(), O_RDWR | kFlags);
  return fd >= 0 ? fd : open(name.c_str(), O_RDONLY | kFlags);
}

// True when this process has the capability `capability` in force; also
// when that cannot be told, so that a wait decides instead.
bool HasCapability(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0)
    return true;
  return data[capability / 32].effective & (1u << (capability % 32));
}

// 0 when this process may remove `file`, an entry of the working
// directory, once no run holds it, by the kernel's rules: the directory is
// writable to it, and where the directory is sticky, the file or the
// directory is this user's, or the user may remove anyone's (CAP_FOWNER).
// Else why not.
int MayRemoveFromWorkingDirectory(const FileFacts& file) {
  if (faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0)
    return errno;
  const std::optional<FileFacts> directory = FactsAt(".", Links::Follow);
  if (!directory || !(directory->mode & S_ISVTX))
    return 0;
  const uid_t self = geteuid();
  return file.owner == self || directory->owner == self ||
                 HasCapability(CAP_FOWNER)
             ? 0
             : kLeftoverOfAnotherUser;
}

// Whatever stands under the temp file's name when a run sets it up is
// never written again: it may have been open to others, or be a link. A
// regular file may be another run's temp file in use, whoever owns it (a
// run as root gives its file the input's owner before the rename), so it
// is locked first, waiting while a run writes it; once this run holds the
// lock, no run is using the file, and it is removed. What cannot be opened
// at all (a link, a file of no access to this user) is no temp file of
// this user's runs, and is removed at once. Nothing is waited for that
// this run could not remove once free. 0, or the error when it cannot be
// removed (a sticky or read-only directory) or its lock fails.
int RemoveLeftover(const std::string& name, LockWaitReport* wait) {
  const std::optional<FileFacts> found = FactsAt(name, Links::DoNotFollow);
  if (!found)
    return ErrorOf(errno != ENOENT);
  if (const int error = MayRemoveFromWorkingDirectory(*found))
    return error;
  // Held until the file is removed, so that no run takes it for its own
  // fresh file meanwhile.
  UniqueFd held(found->regular ? OpenToLock(name) : -1);
  if (held.get() >= 0) {
    if (const int error = LockUnlessUnsupported(held.get(), name, wait,
                                                Patience::WhileProgressing))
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

namespace {

// What the input opened as `fd` is, into `*st`: 0, or the error; a
// directory is no input.
int StatOfInput(int fd, struct stat* st) {
  if (fstat(fd, st) != 0)
    return errno;
  return S_ISDIR(st->st_mode) ? EISDIR : 0;
}

}  // namespace

Opened<InputFile> RealFileSystem::OpenInput(const std::string& path,
                                            FileFacts* facts) {
  // A named pipe is opened as it comes, waiting for its writer.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0)
    return {nullptr, errno};
  struct stat st;
  if (const int error = StatOfInput(fd.get(), &st))
    return {nullptr, error};
  *facts = FactsFromStat(st);
  return {std::make_unique<PosixInputFile>(fd.Release())};
}

namespace {

// How many ids the user namespace maps, as `map` (/proc/self/uid_map or
// gid_map) lists them; all of them where it cannot be read, as outside
// any user namespace.
std::uint64_t MappedIdCount(const char* map) {
  constexpr std::uint64_t kEveryId = 4294967295;
  std::FILE* file = std::fopen(map, "re");
  if (!file)
    return kEveryId;
  std::uint64_t inside, outside, count, total = 0;
  while (std::fscanf(file, "%" SCNu64 " %" SCNu64 " %" SCNu64, &inside,
                     &outside, &count) == 3)
    total += count;
  std::fclose(file);
  return total;
}

// The id under which the kernel shows every id the namespace does not map.
std::uint32_t OverflowId(const char* setting) {
  std::FILE* file = std::fopen(setting, "re");
  unsigned id = 65534;
  if (file) {
    if (std::fscanf(file, "%u", &id) != 1)
      id = 65534;
    std::fclose(file);
  }
  return id;
}

// True where `id`, an owner or group as fstat shows it, may stand for an
// id that this process's user namespace does not map: it is the overflow
// id, and the namespace leaves ids unmapped.
bool MayStandForAnUnmappedId(std::uint32_t id, const char* map,
                             const char* overflow_setting) {
  return id == OverflowId(overflow_setting) && MappedIdCount(map) < 4294967295;
}

// True when the kernel takes this process for the owner of the file open
// as `fd`, or for one who may act as its owner, which it never does for
// an owner its namespace does not map: asking for no access-time updates
// needs exactly that. The descriptor's flags are put back.
bool OwnsOrMayOwn(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NOATIME) != 0)
    return false;
  fcntl(fd, F_SETFL, flags);
  return true;
}

// Whether the owner and group that `facts` show for the file open as `fd`
// are its own, in this process's user namespace.
void TellOwnershipKnown(int fd, FileFacts* facts) {
  facts->owner_known =
      !MayStandForAnUnmappedId(facts->owner, "/proc/self/uid_map",
                               "/proc/sys/fs/overflowuid") ||
      OwnsOrMayOwn(fd);
  facts->group_known = !MayStandForAnUnmappedId(
      facts->group, "/proc/self/gid_map", "/proc/sys/fs/overflowgid");
}

// The input whose lease this process holds, and whether the lease broke.
// One run holds one input. While the process is stopped the lease is let
// go; the input's size and change time, as held, tell afterwards whether
// anyone wrote it meanwhile.
volatile sig_atomic_t g_leased_fd = -1;
volatile sig_atomic_t g_lease_broken = 0;
volatile sig_atomic_t g_lease_let_go = 0;
std::atomic<std::uint64_t> g_held_size{0};
std::atomic<std::int64_t> g_held_changed_ns{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<std::int64_t>::is_always_lock_free);

// The kernel breaks the lease when another process opens the file for
// writing or truncates it, and makes that process wait until the lease
// is given up: so it is given up at once.
extern "C" void OnLeaseBreak(int) {
  const int saved_errno = errno;
  const int fd = g_leased_fd;
  if (fd >= 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
    g_lease_broken = 1;
  }
  errno = saved_errno;
}

// True when `a` and `b` are open descriptors of one file.
bool OneFile(int a, int b) {
  const std::optional<FileFacts> first = FactsOf(a);
  const std::optional<FileFacts> second = FactsOf(b);
  return first && second && first->SameFileAs(*second);
}

}  // namespace

void LetGoOfLeaseForStop() {
  const int saved_errno = errno;
  const int fd = g_leased_fd;
  if (fd >= 0 && !g_lease_broken) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
    g_lease_let_go = 1;
  }
  errno = saved_errno;
}

void TakeLeaseBackAfterStop() {
  const int saved_errno = errno;
  const int fd = g_leased_fd;
  if (g_lease_let_go && fd >= 0) {
    g_lease_let_go = 0;
    struct stat st;
    const bool as_held =
        fcntl(fd, F_SETLEASE, F_RDLCK) == 0 && fstat(fd, &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) == g_held_size &&
        Nanoseconds(st.st_ctim) == g_held_changed_ns;
    if (!as_held)
      g_lease_broken = 1;
  }
  errno = saved_errno;
}

namespace {

// The hold on an in-place run's input. Where the kernel grants a read
// lease on it (its owner's files on local file systems, any file for
// root), the lease is the hold: any process that opens the file for
// writing, another run included, breaks it, and the run then leaves the
// input as it is. No lock is taken then, since a lock that keeps runs out
// is a writer's, which needs a descriptor open for writing, and the kernel
// grants no read lease on a file open for writing, even by the lease's
// holder: so every descriptor this run has of the file is open for reading
// alone until the lease is granted or refused for good. A lease refused
// because the file is open for writing is no reason to go on: that is
// another run, which holds its lock and is waited for before the lease is
// asked again, or another program, whose writes a replacement would lose.
// Where no lease is granted at all, the input is locked as every file a
// run writes: through a descriptor opened for writing for the lock alone
// where this user may, else with a reader's lock, which keeps writers out
// as well (this user's runs cannot write that file anyway).
class PosixHeldInput : public HeldInput {
 public:
  // Holds the file open as `fd`, read through `text_fd`, a duplicate of it.
  PosixHeldInput(int fd, int text_fd) : fd_(fd), text_(text_fd) {}
  ~PosixHeldInput() override {
    if (leased_)
      EndLease();
    CloseOnce(&lock_fd_);
    CloseOnce(&fd_);
  }

  InputFile* Text() override { return &text_; }
  const FileFacts& Facts() const override { return facts_; }
  bool WriterSeen() const override { return leased_ && g_lease_broken; }

  // Holds the file, which `path` named, then takes its facts. 0 or the
  // error.
  int Hold(const std::string& path, LockWaitReport* wait) {
    if (const int error = LeaseOrLock(path, wait))
      return error;
    const std::optional<FileFacts> facts = FactsOf(fd_);
    if (!facts)
      return errno;
    facts_ = *facts;
    TellOwnershipKnown(fd_, &facts_);
    g_held_size = facts_.size;
    g_held_changed_ns = facts_.changed_ns;
    facts_.access_list_error = ReadAccessAcl(fd_, &facts_.access_list);
    return 0;
  }

 private:
  enum class Lease { Granted, OpenForWriting, Refused };

  // A writer that holds no lock may be a run a moment before it locks the
  // file (LockWait gives it that moment): one that stays unlocked is
  // another program.
  int LeaseOrLock(const std::string& path, LockWaitReport* report) {
    LockWait wait(path, report, Patience::WhileHeld);
    for (;;) {
      switch (TakeLease()) {
        case Lease::Granted:
          return 0;
        case Lease::Refused:
          return Lock(path, report);
        case Lease::OpenForWriting:
          break;
      }
      const LockHolder holder =
          HolderOf(fd_, WholeFile(F_WRLCK)).value_or(LockHolder::Unmarked);
      if (const int error = WaitARound(&wait, fd_, holder))
        return error == kHeldOpenByAnotherProgram
                   ? kOpenForWritingByAnotherProgram
                   : error;
    }
  }

  // Refused where the kernel grants no lease here, and where the caller
  // ignores the signal that tells of a break, which the lease cannot do
  // without.
  Lease TakeLease() {
    struct sigaction on_break {};
    on_break.sa_handler = OnLeaseBreak;
    sigemptyset(&on_break.sa_mask);
    on_break.sa_flags = SA_RESTART;
    if (sigaction(SIGIO, nullptr, &before_) != 0 ||
        before_.sa_handler == SIG_IGN ||
        sigaction(SIGIO, &on_break, nullptr) != 0)
      return Lease::Refused;
    g_lease_broken = 0;
    g_leased_fd = fd_;
    leased_ = fcntl(fd_, F_SETLEASE, F_RDLCK) == 0;
    if (leased_)
      return Lease::Granted;
    const bool open_for_writing = errno == EAGAIN;
    EndLease();
    return open_for_writing ? Lease::OpenForWriting : Lease::Refused;
  }

  // The signal's own action returns only once no lease is left to break.
  void EndLease() {
    fcntl(fd_, F_SETLEASE, F_UNLCK);
    g_leased_fd = -1;
    sigaction(SIGIO, &before_, nullptr);
  }

  // The descriptor opened for the lock must be of the file read: the name
  // may lead to another by now.
  int Lock(const std::string& path, LockWaitReport* wait) {
    lock_fd_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (lock_fd_ >= 0 && !OneFile(lock_fd_, fd_))
      CloseOnce(&lock_fd_);  // not the file read: locked through that one
    return LockUnlessUnsupported(lock_fd_ >= 0 ? lock_fd_ : fd_, path, wait,
                                 Patience::WhileHeld);
  }

  int fd_;
  int lock_fd_ = -1;
  PosixInputFile text_;
  FileFacts facts_;
  bool leased_ = false;
  struct sigaction before_ {};
};

// Opens `path` for reading without waiting for a named pipe's writer. A
// regular file under a lease that another process holds (a file server's)
// is opened as a named run opens it, waiting until the lease is let go.
int OpenWithoutWaitingForAWriter(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  const int fd = open(path.c_str(), kFlags | O_NONBLOCK);
  if (fd >= 0 || errno != EWOULDBLOCK)
    return fd;
  const std::optional<FileFacts> found = FactsAt(path, Links::Follow);
  if (!found || !found->regular) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return open(path.c_str(), kFlags);
}

}  // namespace

Opened<HeldInput> RealFileSystem::HoldInput(const std::string& path,
                                            LockWaitReport* wait) {
  UniqueFd fd(OpenWithoutWaitingForAWriter(path));
  if (fd.get() < 0)
    return {nullptr, errno};
  struct stat st;
  if (const int error = StatOfInput(fd.get(), &st))
    return {nullptr, error};
  if (!S_ISREG(st.st_mode))
    return {nullptr, kNotRegularFile};
  UniqueFd text_fd(fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (text_fd.get() < 0 || fcntl(fd.get(), F_SETFL, 0) != 0)
    return {nullptr, errno};
  auto held = std::make_unique<PosixHeldInput>(fd.Release(), text_fd.Release());
  if (const int error = held->Hold(path, wait))
    return {nullptr, error};
  return {std::move(held)};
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
      if (const int error =
              LockUnlessUnsupported(fd.get(), path, wait, Patience::WhileHeld))
        return {nullptr, error};
      if (!LeadsTo(path, Links::Follow, fd.get()))
        continue;
    }
    return {std::make_unique<PosixOpenedOutput>(fd.Release(), *facts)};
  }
  return {nullptr, ELOOP};
}

// The old module wrote over whatever vunda.tmp it found.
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
    if (const int error = LockUnlessUnsupported(fd.get(), name, wait,
                                                Patience::WhileProgressing)) {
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
    return {
        std::make_unique<PosixTempFile>(fd.Release(), writer_fd, name, wait)};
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

// Every file here has an identity, but the full paths tell as well.
bool RealFileSystem::NameOneFile(const std::string& a, const std::string& b) {
  char full_a[PATH_MAX], full_b[PATH_MAX];
  return realpath(a.c_str(), full_a) && realpath(b.c_str(), full_b) &&
         std::strcmp(full_a, full_b) == 0;
}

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

std::string RealFileSystem::WorkingDirectory() {
  char* path = getcwd(nullptr, 0);
  const std::string directory = path ? path : ".";
  std::free(path);
  return directory;
}

}  // namespace vunda
