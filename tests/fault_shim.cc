// Preloaded into vunda by end-to-end tests, to fail or record system calls
// that no file system here fails or shows on demand. Set in the
// environment:
//   VUNDA_SHIM_LOG=PATH        appends "fsync TARGET", "syncfs TARGET",
//                              "ftruncate TARGET" and "rename FROM TO"
//   VUNDA_SHIM_LOCK_ERRNO=N    every lock request (F_OFD_SETLK, F_OFD_SETLKW)
//                              fails with errno N
//   VUNDA_SHIM_LEASE_ERRNO=N   every read lease (F_SETLEASE) fails with N,
//                              as on a file system without leases
//   VUNDA_SHIM_XATTR_ERRNO=N   every fgetxattr, fsetxattr and fremovexattr
//                              fails with errno N
//   VUNDA_SHIM_STATES=PATH     appends "MODE UID GID ACL" (the mode in
//                              octal, the access ACL's bytes in hex or "-")
//                              after each fchmod, fchown, fsetxattr and
//                              fremovexattr of a file named vunda.tmp
//   VUNDA_SHIM_LINK_BEFORE_LOCK=PATH
//                              makes PATH a hard link of vunda.tmp right
//                              before the first lock request on it
//   VUNDA_SHIM_SWAP_BEFORE_WRITE_OPEN=PATH
//                              renames PATH over the file that the first
//                              open for writing alone (no O_CREAT) names,
//                              right before that open
//   VUNDA_SHIM_SWAP_TEMP=PATH  renames PATH over vunda.tmp right after
//                              vunda.tmp is flushed
//   VUNDA_SHIM_PAUSE_AFTER_FLUSH=PATH
//                              right after vunda.tmp is flushed, creates
//                              PATH.paused and waits until PATH.go exists,
//                              so that a test acts while the run stands
//                              between its conversion and its move
//   VUNDA_SHIM_PAUSE_AT_END=PATH
//                              the first read that finds the end of its
//                              file pauses in the same way
//   VUNDA_SHIM_PAUSE_BEFORE_RENAME=PATH
//                              the first rename pauses in the same way
//                              before it is made
//   VUNDA_SHIM_RENAME_ERRNO=N  every rename fails with errno N
//   VUNDA_SHIM_INTERRUPT_AFTER_RENAME=1
//                              a rename that succeeds is followed at once
//                              by SIGINT, as when Ctrl-C comes then
//   VUNDA_SHIM_FCHMOD_ERRNO=N  every fchmod fails with errno N
//   VUNDA_SHIM_FCHOWN_OWNER_ERRNO=N
//                              every fchown that gives an owner fails with
//                              errno N (a quota, a FUSE view, an unmapped
//                              user)
//   VUNDA_SHIM_FCHOWN_GROUP_ERRNO=N
//                              every fchown that gives a group fails with
//                              errno N
//   VUNDA_SHIM_PRIVATE_AGAIN_ERRNO=N
//                              once a rename has failed, every fchmod to
//                              mode 0600 fails with errno N
//   VUNDA_SHIM_DIR_FSYNC_ERRNO=N  every fsync of a directory fails with N
//   VUNDA_SHIM_SYNCFS_ERRNO=N  every syncfs fails with errno N
//   VUNDA_SHIM_MALLOC_LIMIT=N  every malloc of N bytes or more fails, so
//                              that operator new, built into vunda,
//                              throws as on a machine out of memory

// The shim defines read and open itself, which the fortified headers
// define inline where _FORTIFY_SOURCE is set.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool g_rename_failed = false;

// The errno that `variable` asks for, or 0 to let the call through.
int ChosenErrno(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? std::atoi(value) : 0;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Appends `line` to the file that `variable` names, if it names one.
void Append(const char* variable, const std::string& line) {
  const char* path = std::getenv(variable);
  if (!path)
    return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
  close(fd);
}

void Log(const std::string& line) { Append("VUNDA_SHIM_LOG", line); }

std::string PathOf(int fd) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, n) : "?";
}

// Fails the call with `error` when it is not 0; true when it did.
bool Fail(int error) {
  if (error != 0)
    errno = error;
  return error != 0;
}

bool IsDirectory(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsTempFile(int fd) {
  const std::string path = PathOf(fd);
  const std::string name = "/vunda.tmp";
  return path.size() >= name.size() &&
         path.compare(path.size() - name.size(), name.size(), name) == 0;
}

// Acts once on the temp file `temp` as another process would: with
// `link_it`, gives it the second name that `variable` holds, else renames
// the file named there over it.
void ActOnceOnTemp(const char* variable, bool link_it,
                   const std::string& temp) {
  static bool done[2];
  const char* other = std::getenv(variable);
  if (!other || done[link_it])
    return;
  done[link_it] = true;
  [[maybe_unused]] const int result =
      link_it ? link(temp.c_str(), other)
              : Real<int (*)(const char*, const char*)>("rename")(other,
                                                                  temp.c_str());
}

// The file's mode, owner, group and access ACL, after a change of them;
// the call's errno is kept for its caller.
void RecordState(int fd) {
  if (!IsTempFile(fd))
    return;
  const int saved_errno = errno;
  struct stat st;
  fstat(fd, &st);
  unsigned char acl[1024];
  const ssize_t size = Real<ssize_t (*)(int, const char*, void*, size_t)>(
      "fgetxattr")(fd, "system.posix_acl_access", acl, sizeof acl);
  char line[64];
  std::snprintf(line, sizeof line, "%o %u %u ", st.st_mode & 07777, st.st_uid,
                st.st_gid);
  std::string state = line;
  if (size <= 0)
    state += "-";
  for (ssize_t i = 0; i < size; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", acl[i]);
    state += hex;
  }
  Append("VUNDA_SHIM_STATES", state);
  errno = saved_errno;
}

// Where `variable` names PATH: makes PATH.paused, then waits for PATH.go.
void PauseUntilGo(const char* variable) {
  const char* path = std::getenv(variable);
  if (!path)
    return;
  const std::string paused = std::string(path) + ".paused";
  const std::string go = std::string(path) + ".go";
  close(open(paused.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  while (access(go.c_str(), F_OK) != 0)
    usleep(1000);
}

}  // namespace

// Takes the one argument that every command vunda uses passes, if any.
extern "C" int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* argument = va_arg(args, void*);
  va_end(args);
  const auto real = Real<int (*)(int, int, ...)>("fcntl");
  if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW) {
    if (IsTempFile(fd))
      ActOnceOnTemp("VUNDA_SHIM_LINK_BEFORE_LOCK", true, PathOf(fd));
    if (Fail(ChosenErrno("VUNDA_SHIM_LOCK_ERRNO")))
      return -1;
  }
  if (cmd == F_SETLEASE && reinterpret_cast<long>(argument) == F_RDLCK &&
      Fail(ChosenErrno("VUNDA_SHIM_LEASE_ERRNO")))
    return -1;
  return real(fd, cmd, argument);
}

extern "C" ssize_t fgetxattr(int fd, const char* name, void* value,
                             size_t size) {
  if (Fail(ChosenErrno("VUNDA_SHIM_XATTR_ERRNO")))
    return -1;
  return Real<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr")(
      fd, name, value, size);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value,
                         size_t size, int flags) {
  if (Fail(ChosenErrno("VUNDA_SHIM_XATTR_ERRNO")))
    return -1;
  const int result = Real<int (*)(int, const char*, const void*, size_t, int)>(
      "fsetxattr")(fd, name, value, size, flags);
  RecordState(fd);
  return result;
}

extern "C" int fremovexattr(int fd, const char* name) {
  if (Fail(ChosenErrno("VUNDA_SHIM_XATTR_ERRNO")))
    return -1;
  const int result = Real<int (*)(int, const char*)>("fremovexattr")(fd, name);
  RecordState(fd);
  return result;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) {
  constexpr uid_t kKeepOwner = static_cast<uid_t>(-1);
  constexpr gid_t kKeepGroup = static_cast<gid_t>(-1);
  if ((owner != kKeepOwner &&
       Fail(ChosenErrno("VUNDA_SHIM_FCHOWN_OWNER_ERRNO"))) ||
      (group != kKeepGroup &&
       Fail(ChosenErrno("VUNDA_SHIM_FCHOWN_GROUP_ERRNO"))))
    return -1;
  const int result =
      Real<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
  RecordState(fd);
  return result;
}

extern "C" int rename(const char* from, const char* to) {
  static bool paused = false;
  if (!paused) {
    paused = true;
    PauseUntilGo("VUNDA_SHIM_PAUSE_BEFORE_RENAME");
  }
  Log(std::string("rename ") + from + " " + to);
  if (Fail(ChosenErrno("VUNDA_SHIM_RENAME_ERRNO"))) {
    g_rename_failed = true;
    return -1;
  }
  const int result =
      Real<int (*)(const char*, const char*)>("rename")(from, to);
  if (result == 0 && std::getenv("VUNDA_SHIM_INTERRUPT_AFTER_RENAME"))
    raise(SIGINT);
  return result;
}

extern "C" int fsync(int fd) {
  Log("fsync " + PathOf(fd));
  if (IsDirectory(fd) && Fail(ChosenErrno("VUNDA_SHIM_DIR_FSYNC_ERRNO")))
    return -1;
  const int result = Real<int (*)(int)>("fsync")(fd);
  if (IsTempFile(fd)) {
    ActOnceOnTemp("VUNDA_SHIM_SWAP_TEMP", false, PathOf(fd));
    PauseUntilGo("VUNDA_SHIM_PAUSE_AFTER_FLUSH");
  }
  return result;
}

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  static bool swapped = false;
  const char* other = std::getenv("VUNDA_SHIM_SWAP_BEFORE_WRITE_OPEN");
  if (other && !swapped && (flags & O_ACCMODE) == O_WRONLY &&
      !(flags & O_CREAT)) {
    swapped = true;
    [[maybe_unused]] const int result =
        Real<int (*)(const char*, const char*)>("rename")(other, path);
  }
  return Real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static bool paused = false;
  const ssize_t n =
      Real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
  if (n == 0 && size > 0 && !paused) {
    paused = true;
    PauseUntilGo("VUNDA_SHIM_PAUSE_AT_END");
  }
  return n;
}

extern "C" int ftruncate(int fd, off_t length) {
  Log("ftruncate " + PathOf(fd));
  return Real<int (*)(int, off_t)>("ftruncate")(fd, length);
}

extern "C" int syncfs(int fd) {
  Log("syncfs " + PathOf(fd));
  if (Fail(ChosenErrno("VUNDA_SHIM_SYNCFS_ERRNO")))
    return -1;
  return Real<int (*)(int)>("syncfs")(fd);
}

extern "C" int fchmod(int fd, mode_t mode) {
  if (Fail(ChosenErrno("VUNDA_SHIM_FCHMOD_ERRNO")) ||
      (g_rename_failed && mode == 0600 &&
       Fail(ChosenErrno("VUNDA_SHIM_PRIVATE_AGAIN_ERRNO"))))
    return -1;
  const int result = Real<int (*)(int, mode_t)>("fchmod")(fd, mode);
  RecordState(fd);
  return result;
}

// The sanitizers bring a malloc of their own, which this one would pass
// by; the test that needs it does not run under them.
#ifndef VUNDA_SANITIZED
// glibc's own malloc, which this one passes every other call to: asking
// the dynamic linker for it could itself allocate.
extern "C" void* __libc_malloc(std::size_t size);

extern "C" void* malloc(std::size_t size) {
  static const char* const limit = std::getenv("VUNDA_SHIM_MALLOC_LIMIT");
  if (limit && size >= std::strtoull(limit, nullptr, 10)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
#endif
