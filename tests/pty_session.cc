/*
 * Forks a program onto a new pseudo-terminal and drives it through the master descriptor: keys are
 * written there, and output read from it collects in `screen_`. The waiting methods keep reading
 * while they wait, so that a program with much to print is not held up by a full terminal buffer.
 * Stop, Running and Wait can each reap the child; whichever does sets `ended_` and leaves the
 * status in `status_` for the exit code and signal queries.
 */
#include "tests/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/child_process.h"

namespace vunda_test {

namespace {

// A cooked terminal as a shell leaves it, but without output processing.
struct termios CookedWithoutOutputProcessing() {
  struct termios mode {};
  mode.c_iflag = ICRNL | IXON;
  mode.c_oflag = 0;
  mode.c_cflag = CS8 | CREAD;
  // With ISIG and ICANON on, a typed 0x03 raises SIGINT rather than arriving as a byte, and input
  // is handed over by lines.
  mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  mode.c_cc[VINTR] = 0x03;
  mode.c_cc[VQUIT] = 0x1c;
  mode.c_cc[VERASE] = 0x7f;
  mode.c_cc[VKILL] = 0x15;
  mode.c_cc[VEOF] = 0x04;
  mode.c_cc[VSUSP] = 0x1a;
  mode.c_cc[VSTART] = 0x11;
  mode.c_cc[VSTOP] = 0x13;
  mode.c_cc[VMIN] = 1;
  cfsetispeed(&mode, B38400);
  cfsetospeed(&mode, B38400);
  return mode;
}

}  // namespace

// SIGSTOP: the kernel discards a stop key's SIGTSTP for a session leader
// such as this program, whose process group has no shell above it.
void PtySession::Stop() {
  kill(pid_, SIGSTOP);
  int status;
  // WUNTRACED returns for a stop as well as for an end. An end seen here has been reaped and
  // cannot be waited for again, so its status is kept.
  if (waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status)) {
    ended_ = true;
    status_ = status;
  }
}

void PtySession::Continue() { kill(pid_, SIGCONT); }

void PtySession::RestoreCookedMode() {
  struct termios mode = CookedWithoutOutputProcessing();
  tcsetattr(master_, TCSANOW, &mode);
}

bool PtySession::InCookedMode() {
  const struct termios cooked = CookedWithoutOutputProcessing();
  struct termios now;
  return tcgetattr(master_, &now) == 0 && now.c_lflag == cooked.c_lflag &&
         now.c_iflag == cooked.c_iflag &&
         now.c_cc[VINTR] == cooked.c_cc[VINTR] &&
         now.c_cc[VSUSP] == cooked.c_cc[VSUSP] &&
         now.c_cc[VMIN] == cooked.c_cc[VMIN];
}

void PtySession::Signal(int signal_number) { kill(pid_, signal_number); }

PtySession::PtySession(const std::vector<std::string>& argv,
                       const std::string& cwd, const std::string& stdout_path) {
  struct termios mode = CookedWithoutOutputProcessing();
  pid_ = forkpty(&master_, nullptr, &mode, nullptr);
  if (pid_ < 0)
    std::abort();
  if (pid_ == 0) {
    // The child leaves through _exit, so the exit handlers and buffered output copied from the
    // test process do not run twice.
    if (chdir(cwd.c_str()) != 0)
      _exit(127);
    // Only standard output moves to the file; standard input and error stay on the terminal.
    if (!stdout_path.empty()) {
      const int fd =
          open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, STDOUT_FILENO);
    }
    DefaultSignals();
    ExecWith(argv[0], argv, FixedEnvironment());
  }
  // Programs started later must not inherit the master, or closing it here would not hang up this
  // terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
  if (Running()) {
    kill(pid_, SIGKILL);
    Wait();
  }
  close(master_);
}

void PtySession::Type(std::string_view keys) {
  // A write may take only part of the keys; the rest goes in the next round.
  while (!keys.empty()) {
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n <= 0)
      return;
    keys.remove_prefix(n);
  }
}

PtySession::Read PtySession::ReadScreen(std::chrono::milliseconds wait) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
    return Read::Quiet;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    screen_.append(buffer, n);
    return Read::Data;
  }
  if (n < 0 && errno == EINTR)
    return Read::Quiet;
  return Read::Closed;  // EIO: the program and its terminal are gone
}

bool PtySession::WaitFor(std::string_view text,
                         std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The search covers everything read since the start, so text that appeared before the call
  // counts at once.
  while (screen_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline ||
        ReadScreen(std::chrono::milliseconds(100)) == Read::Closed)
      return screen_.find(text) != std::string::npos;
  }
  return true;
}

bool PtySession::WaitForKeyMode(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  struct termios mode;
  // Both flags must be off: clearing ECHO alone keeps the loop going.
  while (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO))) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    ReadScreen(std::chrono::milliseconds(5));
  }
  return true;
}

bool PtySession::Running() {
  // WNOHANG gives 0 while the child lives. Once it is reaped, `ended_` prevents another waitpid on
  // its pid.
  if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_)
    ended_ = true;
  return !ended_;
}

int PtySession::Wait() {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Running() && std::chrono::steady_clock::now() < deadline)
    ReadScreen(std::chrono::milliseconds(50));
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    ended_ = true;
  }
  // Output written just before the end may still be in the terminal; reading stops at the first
  // 100 ms without data or when the terminal closes.
  while (ReadScreen(std::chrono::milliseconds(100)) == Read::Data) {
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace vunda_test
