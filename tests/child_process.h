#ifndef VUNDA_TESTS_CHILD_PROCESS_H_
#define VUNDA_TESTS_CHILD_PROCESS_H_

// Runs the built vunda as a user would: in a new session, so that it has
// no controlling terminal, with standard output and error captured.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vunda_test {

struct Outcome {
  int exit_status = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string out;
  std::string err;
};

struct Launch {
  std::vector<std::string> args;  // after the program name
  std::string cwd;
  std::optional<long> file_size_limit;  // RLIMIT_FSIZE in bytes
};

class ChildProcess {
 public:
  explicit ChildProcess(const Launch& launch);
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  void Signal(int signal_number);
  // Waits until the process has its own handler for `signal_number`, so a
  // signal sent now is caught rather than taking its default action.
  void WaitUntilCatching(int signal_number);
  // True while the process has not ended.
  bool Running();
  // Waits for the end (killing it after a generous limit) and collects it.
  Outcome Wait();

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::optional<int> wait_status_;
};

// Starts vunda and waits for its end.
Outcome RunVunda(const Launch& launch);

}  // namespace vunda_test

#endif  // VUNDA_TESTS_CHILD_PROCESS_H_
