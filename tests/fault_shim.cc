// Preloaded into vunda by end-to-end tests, to fail or record system calls
// that no file system here fails or shows on demand. Set in the
// environment:
//   VUNDA_SHIM_LOG=PATH        appends "fsync TARGET", "syncfs TARGET",
//                              "ftruncate TARGET" and "rename FROM TO"
//   VUNDA_SHIM_FLOCK_ERRNO=N   every flock fails with errno N
//   VUNDA_SHIM_RENAME_ERRNO=N  every rename fails with errno N
//   VUNDA_SHIM_FCHMOD_ERRNO=N  every fchmod fails with errno N
//   VUNDA_SHIM_PRIVATE_AGAIN_ERRNO=N
//                              once a rename has failed, every fchmod to
//                              mode 0600 fails with errno N
//   VUNDA_SHIM_DIR_FSYNC_ERRNO=N  every fsync of a directory fails with N
//   VUNDA_SHIM_SYNCFS_ERRNO=N  every syncfs fails with errno N
//   VUNDA_SHIM_MALLOC_LIMIT=N  every malloc of N bytes or more fails, so
//                              that operator new, built into vunda,
//                              throws as on a machine out of memory

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

void Log(const std::string& line) {
  const char* path = std::getenv("VUNDA_SHIM_LOG");
  if (!path)
    return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
  close(fd);
}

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

}  // namespace

extern "C" int flock(int fd, int operation) {
  if (Fail(ChosenErrno("VUNDA_SHIM_FLOCK_ERRNO")))
    return -1;
  return Real<int (*)(int, int)>("flock")(fd, operation);
}

extern "C" int rename(const char* from, const char* to) {
  Log(std::string("rename ") + from + " " + to);
  if (Fail(ChosenErrno("VUNDA_SHIM_RENAME_ERRNO"))) {
    g_rename_failed = true;
    return -1;
  }
  return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int fsync(int fd) {
  Log("fsync " + PathOf(fd));
  if (IsDirectory(fd) && Fail(ChosenErrno("VUNDA_SHIM_DIR_FSYNC_ERRNO")))
    return -1;
  return Real<int (*)(int)>("fsync")(fd);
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
  return Real<int (*)(int, mode_t)>("fchmod")(fd, mode);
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
