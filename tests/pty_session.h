#ifndef VUNDA_TESTS_PTY_SESSION_H_
#define VUNDA_TESTS_PTY_SESSION_H_

// A program run at a pseudo-terminal of its own, as at a user's terminal:
// the test types keys and reads what reaches the screen, byte for byte
// (the terminal does no output processing, so CR LF arrives as sent).

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vunda_test {

class PtySession {
 public:
  // Runs `argv` (program first) in `cwd`; with `stdout_path`, standard
  // output goes to that file instead of the terminal.
  PtySession(const std::vector<std::string>& argv, const std::string& cwd,
             const std::string& stdout_path = "");
  ~PtySession();

  void Type(std::string_view keys);
  // Stops the program from outside and waits until it has stopped;
  // Continue lets it go on (SIGCONT).
  void Stop();
  void Continue();
  // Gives the terminal the cooked settings it started with, as a shell
  // does while a job is stopped.
  void RestoreCookedMode();
  // True while the terminal has the cooked settings it started with.
  bool InCookedMode();
  void Signal(int signal_number);
  // Reads the screen until `text` has appeared; false after `limit`.
  bool WaitFor(std::string_view text,
               std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Waits until the program has switched its terminal to single keys
  // without echo, as the key wait does; false after `limit`.
  bool WaitForKeyMode(
      std::chrono::milliseconds limit = std::chrono::seconds(20));
  bool Running();
  // Reads the screen to the end and returns the exit status (-1 when a
  // signal ended it).
  int Wait();
  // The signal that ended the program, or 0; valid after Wait.
  int end_signal() const {
    return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
  }
  const std::string& screen() const { return screen_; }

 private:
  enum class Read { Data, Quiet, Closed };
  // Reads what reaches the screen within `wait`.
  Read ReadScreen(std::chrono::milliseconds wait);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string screen_;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace vunda_test

#endif  // VUNDA_TESTS_PTY_SESSION_H_
