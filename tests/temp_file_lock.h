#ifndef VUNDA_TESTS_TEMP_FILE_LOCK_H_
#define VUNDA_TESTS_TEMP_FILE_LOCK_H_

// Holds the lock on a directory's vunda.tmp, as another run does while it
// writes there, so that a test can keep an in-place run waiting at that
// lock while it acts, and let it go on by releasing it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/child_process.h"
#include "tests/support/run_lock.h"
#include "tests/support/scratch_dir.h"

namespace vunda_test {

class TempFileLock {
 public:
  // Makes `directory`/vunda.tmp with `content` and locks it.
  explicit TempFileLock(const std::string& directory,
                        const std::string& content = "")
      : path_(directory + "/vunda.tmp"), content_(content) {
    WriteFile(path_, content_);
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0 || !LockWholeFile(fd_, true))
      std::abort();
  }
  ~TempFileLock() { Release(); }
  TempFileLock(const TempFileLock&) = delete;
  TempFileLock& operator=(const TempFileLock&) = delete;

  // Moves the held file to `path`, as a run moves its text into place.
  void MoveTo(const std::string& path) {
    if (rename(path_.c_str(), path.c_str()) != 0)
      std::abort();
  }

  // Appends a byte to the held file, as a run shows progress.
  void Grow() {
    if (write(fd_, "x", 1) != 1)
      std::abort();
    content_ += "x";
  }

  void Release() {
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
  }

  // Waits until `child`, a run of the file `input` (a full path), waits
  // for this lock. A run opens its input before the temp file; until
  // vunda starts, the child still has this test's own handle on the file.
  void WaitForRunOf(ChildProcess* child, const std::string& input) const {
    EXPECT_TRUE(child->WaitUntilHolding(input)) << "never opened " << input;
    EXPECT_TRUE(child->WaitUntilHolding(path_)) << "never opened " << path_;
  }

  // Expects `child`, a run of `input`, to wait for this lock: still
  // running a while later, with the temp file's text as the holder left it.
  void ExpectWaiting(ChildProcess* child, const std::string& input) const {
    WaitForRunOf(child, input);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(child->Running()) << "did not wait for the lock";
    EXPECT_EQ(ReadFile(path_), content_);
  }

 private:
  std::string path_;
  std::string content_;
  int fd_ = -1;
};

}  // namespace vunda_test

#endif  // VUNDA_TESTS_TEMP_FILE_LOCK_H_
