#ifndef VUNDA_TESTS_RUN_LOCK_H_
#define VUNDA_TESTS_RUN_LOCK_H_

// The locks runs take, for tests that hold one as another run or another
// program would: an open-file-description lock on the whole file, a
// writer's through a descriptor open for writing, else a reader's.

#include <fcntl.h>

namespace vunda_test {

// Locks the whole file open as `fd`, a writer's lock with `writer`, else
// a reader's; waits for it, or with `at_once` fails when it is held.
inline bool LockWholeFile(int fd, bool writer, bool at_once = false) {
  struct flock whole {};
  whole.l_type = writer ? F_WRLCK : F_RDLCK;
  whole.l_whence = SEEK_SET;
  return fcntl(fd, at_once ? F_OFD_SETLK : F_OFD_SETLKW, &whole) == 0;
}

// True when another open file description could take a writer's lock on
// `path` now.
inline bool Unlocked(const char* path) {
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  const bool free = fd >= 0 && LockWholeFile(fd, true, true);
  if (fd >= 0)
    close(fd);
  return free;
}

}  // namespace vunda_test

#endif  // VUNDA_TESTS_RUN_LOCK_H_
