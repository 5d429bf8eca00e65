#ifndef VUNDA_TESTS_CHILD_PROCESS_H_
#define VUNDA_TESTS_CHILD_PROCESS_H_

// Runs the built vunda as a user would: in a new session, so that it has
// no controlling terminal, with standard output and error captured.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vunda_test {

struct Outcome {
  int exit_status = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string out;
  std::string err;
};

struct Launch {
  Launch(std::vector<std::string> args, std::string cwd,
         std::optional<long> file_size_limit = std::nullopt)
      : args(std::move(args)),
        cwd(std::move(cwd)),
        file_size_limit(file_size_limit) {}

  std::vector<std::string> args;  // after the program name
  std::string cwd;
  std::optional<long> file_size_limit;   // RLIMIT_FSIZE in bytes
  std::vector<std::string> environment;  // NAME=VALUE, added to the fixed
  std::vector<int> closed_descriptors;   // closed before vunda starts
  std::vector<int> ignored_signals;      // set to SIG_IGN before it starts
  std::string stdin_path;   // standard input from this file, not /dev/null
  std::string stdout_path;  // standard output to this file, not captured
  bool stdout_to_closed_pipe = false;  // a pipe whose reader has gone
  bool as_nobody = false;  // run as the user nobody when the test is root
  // Run as this id, user and group, of a new user namespace that maps this
  // user alone to it: 0 as `unshare -U -r` does, or 65534, the overflow id
  // that every unmapped id shows as; -1 for no namespace.
  long user_namespace_id = -1;
  // Run as a job of a shell with job control: in a process group of its
  // own below another process of its session, so that a stop signal stops
  // it (the kernel drops them for an orphaned process group, such as a
  // session leader's). Its own pid is then found with WaitForHolderOf.
  bool as_job = false;
};

// The vunda binary under test: $VUNDA_BINARY, else the one built beside
// the tests.
const char* VundaBinary();

// The environment a program under test starts with, whatever the test's
// own: PATH fixed, HOME and TMPDIR as the test has them, then `added`
// (NAME=VALUE), so that no caller's locale, terminal or options change
// what a test sees.
std::vector<std::string> FixedEnvironment(
    const std::vector<std::string>& added = {});

// Gives every signal its default action and blocks none, as a program
// started from a plain shell has them, whatever the test's own.
void DefaultSignals();

// Runs `program` with `args` (program name first) in `environment`.
[[noreturn]] void ExecWith(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& environment);

// Makes `launch` preload the fault shim (tests/fault_shim.cc) with
// `settings`, its NAME=VALUE choices of what to fail or record; set
// `as_nobody` first where the run is to be nobody's.
void PreloadFaultShim(Launch* launch, const std::vector<std::string>& settings);

// A point where the fault shim holds a run still (a VUNDA_SHIM_PAUSE_*
// setting naming `path`), so that a test acts while the run stands there.
class ShimPause {
 public:
  explicit ShimPause(std::string path) : path_(std::move(path)) {}
  // The shim's setting that makes the pause: `variable`=path.
  std::string Setting(const std::string& variable) const;
  // Waits until the run stands at the pause; false when it never does.
  bool Reached() const;
  // Lets the run go on.
  void Go() const;

 private:
  std::string path_;
};

// True when runs launched `as_nobody` really run as another user.
bool CanRunAsNobody();

// True when runs can be launched in a user namespace of their own.
bool CanEnterUserNamespace();

// The user nobody's uid and primary group.
uid_t NobodysUid();
gid_t NobodysGid();

// Gives `path` to the user nobody, so that a run as nobody may write there.
void GiveToNobody(const std::string& path);

// Waits until a process other than this one has `path` open, and returns
// it (-1 after a generous limit): a way to find a run that another process,
// such as a shell, started.
pid_t WaitForHolderOf(const std::string& path);

class ChildProcess {
 public:
  explicit ChildProcess(const Launch& launch);
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  void Signal(int signal_number);
  // Waits until the process has its own handler for `signal_number`, so a
  // signal sent now is caught rather than taking its default action.
  void WaitUntilCatching(int signal_number);
  // Waits until the process has `path` open; false if it never does.
  [[nodiscard]] bool WaitUntilHolding(const std::string& path);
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
