#ifndef VUNDA_TESTS_FIFO_FEED_H_
#define VUNDA_TESTS_FIFO_FEED_H_

// The writing end of a named pipe that a run reads as its input, so a test
// can feed the input slowly and act while the run is under way.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace vunda_test {

class FifoFeed {
 public:
  // Makes the pipe; Open waits until the run has opened it for reading.
  explicit FifoFeed(std::string path) : path_(std::move(path)) {
    mkfifo(path_.c_str(), 0600);
  }
  ~FifoFeed() { Close(); }

  void Open() {
    // The run may close its end first; feeding it then fails rather than
    // ending the test process.
    signal(SIGPIPE, SIG_IGN);
    fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  }
  void Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n <= 0)
        return;
      bytes.remove_prefix(n);
    }
  }
  void Close() {
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace vunda_test

#endif  // VUNDA_TESTS_FIFO_FEED_H_
