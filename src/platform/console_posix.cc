#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/console.h"
#include "platform/key_sequence.h"
#include "platform/process.h"
#include "platform/terminal_mode_posix.h"

namespace vunda {

namespace {

// The bytes of one key arrive together; a pause this long ends the key.
constexpr int kKeyByteGapMs = 50;

// Reads one byte from `fd`, waiting with `wait_mask` in force so that the
// quit key interrupts the wait. Returns false on a break or at hangup.
bool ReadFirstByte(int fd, const sigset_t& wait_mask, char* byte) {
  for (;;) {
    if (BreakNoted())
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
  if (terminal < 0 || !EnterKeyMode(terminal))
    return !BreakNoted();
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
  return pressed || !BreakNoted();
}

void TerminalConsole::DiscardTypedAhead() {
  if (keyboard_ >= 0)
    tcflush(static_cast<int>(keyboard_), TCIFLUSH);
}

}  // namespace vunda
