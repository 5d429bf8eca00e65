/*
 * Starts a program in a forked child whose session, descriptors, signals, limits, user and
 * environment follow a Launch, and gathers its output and end as an Outcome. The ChildProcess
 * constructor makes two pipes and forks; the child goes through ExecVunda to execve, while the
 * parent keeps the read ends. Wait empties both pipes until they close, then reaps the child.
 * Running, Wait and the destructor share wait_status_, so that the child is reaped once. Setup
 * that fails in the child shows as exit status 125 (namespace), 126 (user) or 127 (directory or
 * exec).
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/poll_until.h"
#include "tests/support/scratch_dir.h"

namespace vunda_test {

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(60);

// Null where the system has no such user; the result points to static storage that a later lookup
// may overwrite.
const struct passwd* Nobody() { return getpwnam("nobody"); }

// Copies of vunda and the fault shim that the user nobody may run, made
// once per test process: the build tree itself may lie where nobody
// cannot reach.
class CopyForNobody {
 public:
  CopyForNobody() {
    std::string dir = "/tmp/vunda-binary-XXXXXX";
    if (!mkdtemp(dir.data()))
      std::abort();
    dir_ = dir;
    binary_ = Copy(VundaBinary(), "vunda");
    shim_ = Copy(VUNDA_FAULT_SHIM, "fault_shim.so");
    // mkdtemp makes the directory with mode 0700, so without this nobody could not reach the
    // copies.
    chmod(dir_.c_str(), 0755);
  }
  ~CopyForNobody() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& binary() const { return binary_; }
  const std::string& shim() const { return shim_; }

 private:
  std::string Copy(const std::string& from, const std::string& name) {
    const std::string to = dir_ + "/" + name;
    std::filesystem::copy_file(from, to);
    chmod(to.c_str(), 0755);
    return to;
  }

  std::string dir_;
  std::string binary_;
  std::string shim_;
};

// Made at the first call and removed when the test process exits; forked children leave by _exit
// or execve, so they do not run the destructor and delete the copies.
const CopyForNobody& ForNobody() {
  static const CopyForNobody copy;
  return copy;
}

void BecomeNobody() {
  const struct passwd* nobody = Nobody();
  // The groups go first, while the process is still root: after setuid it would have no right to
  // change them.
  if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
      setuid(nobody->pw_uid) != 0)
    _exit(126);
}

// Writes `text` to the file `path`; false when it cannot.
bool WriteSmallFile(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const bool written = fd >= 0 && write(fd, text.data(), text.size()) ==
                                      static_cast<ssize_t>(text.size());
  if (fd >= 0)
    close(fd);
  return written;
}

// Makes this process the id `inside` of a new user namespace in which
// only its own user and group are mapped, to that id; false when it
// cannot.
bool EnterUserNamespace(long inside) {
  // The maps are built before unshare, since inside the new namespace the ids read as the overflow
  // id until they are mapped. For user 1000 and `inside` 0, uid_map is "0 1000 1": one id, 0
  // inside, 1000 outside.
  const std::string id = std::to_string(inside) + " ";
  const std::string uid_map = id + std::to_string(geteuid()) + " 1";
  const std::string gid_map = id + std::to_string(getegid()) + " 1";
  // The kernel lets an unprivileged process write gid_map only once setgroups is denied, so that
  // write comes before it.
  return unshare(CLONE_NEWUSER) == 0 &&
         WriteSmallFile("/proc/self/setgroups", "deny") &&
         WriteSmallFile("/proc/self/uid_map", uid_map) &&
         WriteSmallFile("/proc/self/gid_map", gid_map) &&
         (inside == 0 || (setgid(inside) == 0 && setuid(inside) == 0));
}

// Goes on as the job that this process, a shell, starts and waits for,
// then ends as the job ended.
void BecomeJob() {
  // The parent stays behind as the shell and does not return from here; only the child goes on to
  // exec.
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // goes with the shell
    return;
  }
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  // Passes the job's end on, so that Wait sees the same exit status or signal as if it had started
  // the job itself.
  if (WIFEXITED(status))
    _exit(WEXITSTATUS(status));
  // The signal must have its default action for raise to end this process; the _exit below is
  // reached only if it does not.
  signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  _exit(126);
}

[[noreturn]] void ExecVunda(const Launch& launch, const std::string& binary,
                            int out_fd, int err_fd) {
  setsid();
  if (launch.as_job)
    BecomeJob();
  // Files are opened before the chdir and the change of user below, so relative paths start from
  // the test's directory and nobody needs no access to them.
  if (!launch.stdout_path.empty())
    out_fd =
        open(launch.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int broken[2];
  // With its only read end closed, any write to this pipe raises SIGPIPE or fails with EPIPE.
  if (launch.stdout_to_closed_pipe && pipe(broken) == 0) {
    close(broken[0]);
    out_fd = broken[1];
  }
  // The duplicates made by dup2 lack the close-on-exec flag of the capture pipes, so they alone
  // survive execve.
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  const int in_fd =
      open(launch.stdin_path.empty() ? "/dev/null" : launch.stdin_path.c_str(),
           O_RDONLY);
  dup2(in_fd, STDIN_FILENO);
  // Comes after the dup2 calls, so that 0, 1 and 2 can be closed too.
  for (int fd : launch.closed_descriptors)
    close(fd);
  // Ignored signals and the blocked mask outlive execve, so the test's own are cleared first and
  // the chosen ones ignored afterwards.
  DefaultSignals();
  for (int signal_number : launch.ignored_signals)
    signal(signal_number, SIG_IGN);
  if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0)
    _exit(127);
  if (launch.file_size_limit) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = *launch.file_size_limit;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (launch.as_nobody && geteuid() == 0)
    BecomeNobody();
  // Follows the change of user, so the id mapped is the one the run really has by then.
  if (launch.user_namespace_id >= 0 &&
      !EnterUserNamespace(launch.user_namespace_id))
    _exit(125);
  std::vector<std::string> args = {binary};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  ExecWith(binary, args, FixedEnvironment(launch.environment));
}

// The pointers lead into `strings`, which must outlive them unchanged; the closing null is what
// execve needs to find the end.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& text : strings)
    pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Does one read, which does not block because Wait calls it after poll. At the end of the pipe or
// on an error other than EINTR it sets the descriptor to -1, which poll skips and which ends
// Wait's loop.
void Drain(int* fd, std::string* into) {
  char buffer[4096];
  const ssize_t n = read(*fd, buffer, sizeof buffer);
  if (n > 0) {
    into->append(buffer, n);
  } else if (n == 0 || errno != EINTR) {
    close(*fd);
    *fd = -1;
  }
}

// True when `pid` has `file`, a canonical path, open.
bool Holds(pid_t pid, const std::filesystem::path& file) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ignored;
  // A process that has gone or may not be inspected gives an empty listing, hence false.
  for (const auto& fd : std::filesystem::directory_iterator(fds, ignored)) {
    if (std::filesystem::read_symlink(fd.path(), ignored) == file)
      return true;
  }
  return false;
}

// `path` as the links in /proc show it, whatever path named it.
std::filesystem::path Canonical(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::weakly_canonical(path, ignored);
}

}  // namespace

pid_t WaitForHolderOf(const std::string& path) {
  const std::filesystem::path file = Canonical(path);
  pid_t holder = -1;
  PollUntil([&] {
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc", ignored)) {
      const std::string name = entry.path().filename();
      // Only the entries of /proc named by digits alone are processes.
      if (name.find_first_not_of("0123456789") != std::string::npos)
        continue;
      const pid_t pid = std::stoi(name);
      // The test may have the file open itself, so it is passed over.
      if (pid != getpid() && Holds(pid, file)) {
        holder = pid;
        return true;
      }
    }
    return false;
  });
  return holder;
}

void DefaultSignals() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP)
      signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::vector<std::string> FixedEnvironment(
    const std::vector<std::string>& added) {
  std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin"};
  // A variable that the test lacks is left out rather than set empty.
  for (const char* name : {"HOME", "TMPDIR"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  environment.insert(environment.end(), added.begin(), added.end());
  return environment;
}

void ExecWith(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& environment) {
  execve(program.c_str(), Pointers(args).data(), Pointers(environment).data());
  _exit(127);
}

const char* VundaBinary() {
  const char* binary = std::getenv("VUNDA_BINARY");
  // An empty VUNDA_BINARY counts as unset.
  return binary && *binary ? binary : VUNDA_BUILT_BINARY;
}

void PreloadFaultShim(Launch* launch,
                      const std::vector<std::string>& settings) {
  launch->environment.insert(launch->environment.end(), settings.begin(),
                             settings.end());
  // The same condition as in the ChildProcess constructor, so that binary and shim are both the
  // copies or both the originals.
  const bool nobody = launch->as_nobody && CanRunAsNobody();
  launch->environment.push_back(
      "LD_PRELOAD=" +
      (nobody ? ForNobody().shim() : std::string(VUNDA_FAULT_SHIM)));
  // The sanitizers' runtime need not come first for the shim's few calls.
  launch->environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
}

std::string ShimPause::Setting(const std::string& variable) const {
  return variable + "=" + path_;
}

bool ShimPause::Reached() const {
  return PollUntil([&] { return Exists(path_ + ".paused"); });
}

// The file stays, so a later pause on the same path would not hold.
void ShimPause::Go() const { WriteFile(path_ + ".go", ""); }

bool CanRunAsNobody() { return geteuid() == 0 && Nobody(); }

bool CanEnterUserNamespace() {
  // Tried once, in a child, because unshare would move the test process itself into the namespace.
  static const bool can = [] {
    const pid_t child = fork();
    if (child == 0)
      _exit(EnterUserNamespace(0) ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return can;
}

uid_t NobodysUid() { return Nobody() ? Nobody()->pw_uid : 65534; }
gid_t NobodysGid() { return Nobody() ? Nobody()->pw_gid : 65534; }

void GiveToNobody(const std::string& path) {
  const struct passwd* nobody = Nobody();
  if (CanRunAsNobody() &&
      chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
    std::abort();
}

ChildProcess::ChildProcess(const Launch& launch) {
  // Settled before the fork, so that the copies are made and owned by the test process, not by the
  // child.
  const std::string binary = launch.as_nobody && CanRunAsNobody()
                                 ? ForNobody().binary()
                                 : std::string(VundaBinary());
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    std::abort();
  pid_ = fork();
  if (pid_ == 0)
    ExecVunda(launch, binary, out[1], err[1]);
  // While the parent held a write end, the pipes would not reach their end and Wait would not
  // finish.
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
}

ChildProcess::~ChildProcess() {
  // A reaped pid may already belong to another process, and a pid of -1 would signal every process
  // this one may, so neither is killed.
  if (!wait_status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

void ChildProcess::Signal(int signal_number) { kill(pid_, signal_number); }

void ChildProcess::WaitUntilCatching(int signal_number) {
  const std::string status_path = "/proc/" + std::to_string(pid_) + "/status";
  // Signal n is bit n - 1 of the SigCgt mask: SIGINT, 2, is 0x2.
  const unsigned long long bit = 1ULL << (signal_number - 1);
  PollUntil([&] {
    std::ifstream status(status_path);
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) == 0 &&
          (std::stoull(line.substr(7), nullptr, 16) & bit))
        return true;
    }
    return false;
  });
}

bool ChildProcess::WaitUntilHolding(const std::string& path) {
  const std::filesystem::path file = Canonical(path);
  return PollUntil([&] { return Holds(pid_, file); });
}

bool ChildProcess::Running() {
  if (wait_status_)
    return false;
  int status;
  // This reaps the child, so the status is kept for Wait, whose own waitpid would find nothing.
  if (waitpid(pid_, &status, WNOHANG) == pid_)
    wait_status_ = status;
  return !wait_status_;
}

Outcome ChildProcess::Wait() {
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  // Both pipes are read together before waiting for the end: a child that filled an unread pipe
  // would block and not exit.
  while (out_fd_ >= 0 || err_fd_ >= 0) {
    struct pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (std::chrono::steady_clock::now() > deadline)
      kill(pid_, SIGKILL);
    // Wakes at least once a second, so the deadline is checked even when the child writes nothing.
    if (poll(fds, 2, 1000) <= 0)
      continue;
    if (fds[0].revents)
      Drain(&out_fd_, &outcome.out);
    if (fds[1].revents)
      Drain(&err_fd_, &outcome.err);
  }
  if (!wait_status_) {
    int status;
    waitpid(pid_, &status, 0);
    wait_status_ = status;
  }
  if (WIFEXITED(*wait_status_))
    outcome.exit_status = WEXITSTATUS(*wait_status_);
  else
    outcome.signal = WTERMSIG(*wait_status_);
  return outcome;
}

Outcome RunVunda(const Launch& launch) { return ChildProcess(launch).Wait(); }

}  // namespace vunda_test
