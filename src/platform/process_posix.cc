#include <unistd.h>

#include <csignal>

#include "platform/process.h"
#include "platform/terminal_mode_posix.h"

namespace vunda {

namespace {

volatile sig_atomic_t g_break_noted = 0;

extern "C" void OnQuit(int) { g_break_noted = 1; }

extern "C" void OnInterrupt(int) {
  LeaveKeyMode();
  _exit(kBreakStatus);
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

}  // namespace

void PrepareProcess() {
  Route(SIGQUIT, OnQuit);
  Route(SIGINT, OnInterrupt);
  Route(SIGTERM, OnTermination);
  Route(SIGHUP, OnTermination);
  Route(SIGPIPE, SIG_IGN);
  Route(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> ProcessArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool BreakNoted() { return g_break_noted != 0; }

}  // namespace vunda
