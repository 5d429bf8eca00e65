// The process on POSIX: its arguments as they come, its closed standard
// descriptors opened on /dev/null, and the signals that would end it where
// a failed call should report instead.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "platform/console.h"
#include "platform/process.h"

namespace vunda {

namespace {

void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1)
      continue;
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

void Ignore(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

// A closed pipe or a file-size limit fails the write (EPIPE, EFBIG), which
// the run reports, rather than end the process; closed descriptors are
// made safe first.
void PrepareProcess(int interrupt_status) {
  OpenClosedStandardDescriptors();
  RouteBreakKeys(interrupt_status);
  Ignore(SIGPIPE);
  Ignore(SIGXFSZ);
}

bool WriteText(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

std::vector<std::string> ProcessArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

PlatformWords HelpWords() {
  return {"for f in *.lst; do vunda \"$f\"; done", "the terminal",
          "the failed call's errno",
          "Ctrl-\\ lets the run finish first, Ctrl-C ends it at once",
          "man vunda"};
}

}  // namespace vunda
