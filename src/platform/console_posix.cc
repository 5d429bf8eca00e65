// The console on POSIX: the controlling terminal, its single-key mode for
// the key wait, and the signals that stand for the break keys or stop and
// continue the process, which must put the terminal back.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_input.h"
#include "platform/stop_posix.h"

namespace vunda {

namespace {

// The terminal settings that the key wait changes, kept where a signal
// handler can put them back before the process ends or stops.
struct termios g_saved;
struct termios g_key_mode;
volatile sig_atomic_t g_fd = -1;

// Switches `fd` to single-key input for the key wait; false if it cannot.
bool EnterKeyMode(int fd) {
  if (tcgetattr(fd, &g_saved) != 0)
    return false;
  g_key_mode = g_saved;
  // One byte at a time, unechoed; Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q and Ctrl-V
  // become ordinary keys, while the quit key still signals.
  g_key_mode.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  g_key_mode.c_iflag &= ~(IXON | IXOFF);
  g_key_mode.c_cc[VINTR] = _POSIX_VDISABLE;
  g_key_mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  g_key_mode.c_cc[VMIN] = 1;
  g_key_mode.c_cc[VTIME] = 0;
  g_fd = fd;
  // TCSANOW keeps the keys typed ahead.
  if (tcsetattr(fd, TCSANOW, &g_key_mode) != 0) {
    g_fd = -1;
    return false;
  }
  return true;
}

// While the process is stopped during the key wait, the terminal has its
// own settings; key mode returns when it goes on. Both are
// async-signal-safe and do nothing outside the key wait.
void SuspendKeyMode() {
  const int fd = g_fd;
  if (fd >= 0)
    tcsetattr(fd, TCSANOW, &g_saved);
}

void ResumeKeyMode() {
  const int fd = g_fd;
  if (fd >= 0)
    tcsetattr(fd, TCSANOW, &g_key_mode);
}

// Puts back the settings that EnterKeyMode replaced. Async-signal-safe.
void LeaveKeyMode() {
  SuspendKeyMode();
  g_fd = -1;
}

volatile sig_atomic_t g_break_noted = 0;
volatile sig_atomic_t g_interrupt_status = 1;

extern "C" void OnQuit(int) { g_break_noted = 1; }

volatile sig_atomic_t g_interrupt_held = 0;
volatile sig_atomic_t g_interrupt_pending = 0;

extern "C" void OnInterrupt(int) {
  if (g_interrupt_held) {
    g_interrupt_pending = 1;
    return;
  }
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

// Stopped from outside (Ctrl-Z, or a background job's use of the
// terminal): while the process stands still, the terminal has its own
// settings back for the shell during the key wait, and the input's lease
// is let go, which the process could not give up when asked. Both return
// when it goes on.
extern "C" void OnStop(int signal_number) {
  SuspendKeyMode();
  LetGoOfLeaseForStop();
  Route(signal_number, SIG_DFL);
  raise(signal_number);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here
  Route(signal_number, OnStop);
  TakeLeaseBackAfterStop();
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

// Signals whose default action ends the process, besides those that
// PrepareProcess takes over for the whole run.
std::vector<int> OtherEndingSignals() {
  std::vector<int> signals = {SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                              SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGXCPU,
                              SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
                              SIGSTKFLT,
#endif
#ifdef SIGPWR
                              SIGPWR,
#endif
                              SIGIO};
  for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time)
    signals.push_back(real_time);
  return signals;
}

// While the key wait has the terminal in key mode, every signal that would
// end the process with its default action puts the terminal back first,
// then ends the process by that same signal. Signals with a handler of
// their own, or ignored, stay as they are.
class EndingSignalsRestoreTerminal {
 public:
  EndingSignalsRestoreTerminal() {
    for (int signal_number : OtherEndingSignals()) {
      struct sigaction current {};
      if (sigaction(signal_number, nullptr, &current) == 0 &&
          !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL) {
        Route(signal_number, OnTermination);
        routed_.push_back(signal_number);
      }
    }
  }
  ~EndingSignalsRestoreTerminal() {
    for (int signal_number : routed_)
      Route(signal_number, SIG_DFL);
  }
  EndingSignalsRestoreTerminal(const EndingSignalsRestoreTerminal&) = delete;
  EndingSignalsRestoreTerminal& operator=(const EndingSignalsRestoreTerminal&) =
      delete;

 private:
  std::vector<int> routed_;
};

// The bytes of one key arrive together; a pause this long ends the key.
constexpr int kKeyByteGapMs = 50;

// Reads one byte from `fd`, waiting with `wait_mask` in force so that the
// quit key interrupts the wait. Returns false on a break or at hangup.
bool ReadFirstByte(int fd, const sigset_t& wait_mask, char* byte) {
  for (;;) {
    if (g_break_noted)
      return false;
    pollfd ready{fd, POLLIN, 0};
    if (ppoll(&ready, 1, nullptr, &wait_mask) < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    const ssize_t n = read(fd, byte, 1);
    if (n == 1)
      return true;
    if (n == 0 || (errno != EINTR && errno != EAGAIN))
      return false;
  }
}

// Reads the further bytes that a cursor, function or non-ASCII key sends.
void ReadRestOfKey(int fd, std::string* key) {
  while (KeySequenceIncomplete(*key)) {
    pollfd ready{fd, POLLIN, 0};
    char byte;
    if (poll(&ready, 1, kKeyByteGapMs) <= 0 || read(fd, &byte, 1) != 1)
      return;
    key->push_back(byte);
  }
}

}  // namespace

void HoldInterrupt() { g_interrupt_held = 1; }

void ReleaseInterrupt() {
  g_interrupt_held = 0;
  if (g_interrupt_pending)
    OnInterrupt(SIGINT);
}

void RouteBreakKeys(int interrupt_status) {
  g_interrupt_status = interrupt_status;
  RouteUnlessIgnored(SIGQUIT, OnQuit);
  RouteUnlessIgnored(SIGINT, OnInterrupt);
  RouteUnlessIgnored(SIGTERM, OnTermination);
  RouteUnlessIgnored(SIGHUP, OnTermination);
  for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU})
    RouteUnlessIgnored(stop, OnStop);
  Route(SIGCONT, OnContinue);
}

// One descriptor serves as screen and keyboard.
TerminalConsole::TerminalConsole()
    : screen_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)),
      keyboard_(screen_) {}

TerminalConsole::~TerminalConsole() {
  if (screen_ >= 0)
    close(static_cast<int>(screen_));
}

void TerminalConsole::Write(std::string_view text) {
  const int fd = screen_ >= 0 ? static_cast<int>(screen_) : STDERR_FILENO;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;  // nowhere left to show it
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool TerminalConsole::WaitForKey() {
  const int terminal = static_cast<int>(keyboard_);
  if (terminal < 0)
    return !g_break_noted;
  // In force before key mode begins and until it has ended.
  const EndingSignalsRestoreTerminal restore_terminal;
  if (!EnterKeyMode(terminal))
    return !g_break_noted;
  // The quit key stays blocked except inside ppoll, so a break between the
  // check and the wait cannot be missed.
  sigset_t quit, previous;
  sigemptyset(&quit);
  sigaddset(&quit, SIGQUIT);
  sigprocmask(SIG_BLOCK, &quit, &previous);
  sigset_t wait_mask = previous;
  sigdelset(&wait_mask, SIGQUIT);
  std::string key(1, '\0');
  const bool pressed = ReadFirstByte(terminal, wait_mask, &key[0]);
  if (pressed)
    ReadRestOfKey(terminal, &key);
  LeaveKeyMode();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return pressed || !g_break_noted;
}

bool TerminalConsole::BreakNoted() { return g_break_noted != 0; }

void TerminalConsole::DiscardTypedAhead() {
  if (keyboard_ >= 0)
    tcflush(static_cast<int>(keyboard_), TCIFLUSH);
}

}  // namespace vunda
