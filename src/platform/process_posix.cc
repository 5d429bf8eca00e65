#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "platform/process.h"
#include "platform/terminal_mode_posix.h"

namespace vunda {

namespace {

volatile sig_atomic_t g_break_noted = 0;
volatile sig_atomic_t g_interrupt_status = 1;

extern "C" void OnQuit(int) { g_break_noted = 1; }

extern "C" void OnInterrupt(int) {
  LeaveKeyMode();
  _exit(g_interrupt_status);
}

// Puts the terminal back, then lets the signal end the process as usual.
extern "C" void OnTermination(int signal_number) {
  LeaveKeyMode();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void Route(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

// Stopped from outside during the key wait: the terminal gets its own
// settings back for the shell while the process stands still, and key
// mode returns when it goes on.
extern "C" void OnStop(int) {
  SuspendKeyMode();
  Route(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here
  Route(SIGTSTP, OnStop);
  ResumeKeyMode();
}

// Also after a stop that cannot be caught.
extern "C" void OnContinue(int) { ResumeKeyMode(); }

// A signal that the caller chose to ignore (nohup, a background job of a
// shell without job control) is not taken over.
void RouteUnlessIgnored(int signal_number, void (*handler)(int)) {
  struct sigaction inherited {};
  if (sigaction(signal_number, nullptr, &inherited) == 0 &&
      inherited.sa_handler == SIG_IGN)
    return;
  Route(signal_number, handler);
}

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

}  // namespace

void PrepareProcess(int interrupt_status) {
  OpenClosedStandardDescriptors();
  g_interrupt_status = interrupt_status;
  RouteUnlessIgnored(SIGQUIT, OnQuit);
  RouteUnlessIgnored(SIGINT, OnInterrupt);
  RouteUnlessIgnored(SIGTERM, OnTermination);
  RouteUnlessIgnored(SIGHUP, OnTermination);
  RouteUnlessIgnored(SIGTSTP, OnStop);
  Route(SIGCONT, OnContinue);
  Route(SIGPIPE, SIG_IGN);
  Route(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> ProcessArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool BreakNoted() { return g_break_noted != 0; }

}  // namespace vunda
