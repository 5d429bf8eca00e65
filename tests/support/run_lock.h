#ifndef VUNDA_TESTS_SUPPORT_RUN_LOCK_H_
#define VUNDA_TESTS_SUPPORT_RUN_LOCK_H_

// The locks runs take, for tests that hold one as another run or another
// program would: an open-file-description lock on the whole file, a
// writer's through a descriptor open for writing, else a reader's.

#include <fcntl.h>
#include <unistd.h>

namespace vunda_test {

// The whole file, for a lock of `type` (F_WRLCK or F_RDLCK).
inline struct flock WholeFile(short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return whole;
}

// Locks the whole file open as `fd`, a writer's lock with `writer`, else
// a reader's; waits for it, or with `at_once` fails when it is held.
inline bool LockWholeFile(int fd, bool writer, bool at_once = false) {
  struct flock whole = WholeFile(writer ? F_WRLCK : F_RDLCK);
  return fcntl(fd, at_once ? F_OFD_SETLK : F_OFD_SETLKW, &whole) == 0;
}

// The lock that a writer's lock on `path` would meet now: F_WRLCK,
// F_RDLCK, or F_UNLCK for none; -1 when it cannot be asked. Asked through
// a descriptor open for reading, which breaks no lease.
inline short LockOn(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct flock probe = WholeFile(F_WRLCK);
  const bool asked = fd >= 0 && fcntl(fd, F_OFD_GETLK, &probe) == 0;
  if (fd >= 0)
    close(fd);
  return asked ? probe.l_type : -1;
}

// True when another open file description could take a writer's lock on
// `path` now.
inline bool Unlocked(const char* path) { return LockOn(path) == F_UNLCK; }

}  // namespace vunda_test

#endif  // VUNDA_TESTS_SUPPORT_RUN_LOCK_H_
